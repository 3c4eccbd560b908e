# The Wayland backends: the program's own connection to the compositor, beside Qt's X11
# one, for the pointer's motion where the compositor sees it.

pkg_check_modules(PENDREL_WAYLAND REQUIRED IMPORTED_TARGET wayland-client)
pkg_get_variable(PENDREL_WAYLAND_SCANNER wayland-scanner wayland_scanner)
pkg_get_variable(PENDREL_WAYLAND_PROTOCOLS wayland-protocols pkgdatadir)
find_package(PlasmaWaylandProtocols REQUIRED)
if(NOT PENDREL_WAYLAND_SCANNER)
  message(FATAL_ERROR "wayland-scanner not found (Debian: libwayland-dev)")
endif()

set(pendrel_wayland_protocols
  ${PENDREL_WAYLAND_PROTOCOLS}/unstable/xdg-output/xdg-output-unstable-v1.xml
  ${CMAKE_SOURCE_DIR}/wayland/protocols/wlr-virtual-pointer-unstable-v1.xml
  ${PLASMA_WAYLAND_PROTOCOLS_DIR}/fake-input.xml
)
set(pendrel_wayland_generated ${CMAKE_BINARY_DIR}/generated/wayland)
set(pendrel_wayland_sources)
foreach(xml IN LISTS pendrel_wayland_protocols)
  get_filename_component(protocol ${xml} NAME_WE)
  set(header ${pendrel_wayland_generated}/${protocol}-client-protocol.h)
  set(code ${pendrel_wayland_generated}/${protocol}-protocol.c)
  add_custom_command(OUTPUT ${header} ${code}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${pendrel_wayland_generated}
                     COMMAND ${PENDREL_WAYLAND_SCANNER} client-header ${xml} ${header}
                     COMMAND ${PENDREL_WAYLAND_SCANNER} private-code ${xml} ${code}
                     DEPENDS ${xml}
                     VERBATIM)
  list(APPEND pendrel_wayland_sources ${header} ${code})
endforeach()

enable_language(C)
add_library(pendrel_wayland STATIC
  wayland/pointer_wayland.cpp
  wayland/session_wayland.cpp
  ${pendrel_wayland_sources}
)
target_include_directories(pendrel_wayland PUBLIC ${pendrel_wayland_generated})
target_link_libraries(pendrel_wayland PUBLIC pendrel_core PkgConfig::PENDREL_WAYLAND)
pendrel_warnings(pendrel_wayland)
