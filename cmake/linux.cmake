# The Linux front end (Qt 6 Widgets on X11) and build/linux/pendrel.

find_package(Qt6 REQUIRED COMPONENTS Widgets DBus Network)
find_package(PkgConfig REQUIRED)
pkg_check_modules(PENDREL_XCB REQUIRED IMPORTED_TARGET xcb xcb-xtest xcb-keysyms xcb-xinput)
# The desktop's default program for a file type.
pkg_check_modules(PENDREL_GIO REQUIRED IMPORTED_TARGET gio-2.0)
# Whether the fonts can draw the program's Japanese (Qt finds its fonts through it too).
pkg_check_modules(PENDREL_FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)

# The system-wide keys: passive key grabs on Qt's own xcb connection.
add_library(pendrel_keys_x11 STATIC
  qt/key_grabber_qt.cpp
  x11/display_x11.cpp
  x11/key_grabber_x11.cpp
)
target_link_libraries(pendrel_keys_x11 PUBLIC pendrel_core Qt6::Gui PkgConfig::PENDREL_XCB)
pendrel_warnings(pendrel_keys_x11)

include(cmake/wayland.cmake)

# Calls to the desktop's services on the session bus, never starting one.
add_library(pendrel_dbus STATIC qt/dbus_qt.cpp)
target_include_directories(pendrel_dbus PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(pendrel_dbus PUBLIC pendrel_core Qt6::DBus)
pendrel_warnings(pendrel_dbus)

# KDE Plasma's own ways over the session bus: the two keys through KGlobalAccel, and the
# pointer's position from a KWin script. moc for the one slot KGlobalAccel's signal needs.
add_library(pendrel_kde STATIC
  qt/global_keys_kde.cpp
  qt/kwin_cursor_kde.cpp
)
set_target_properties(pendrel_kde PROPERTIES AUTOMOC ON)
target_link_libraries(pendrel_kde PUBLIC pendrel_core pendrel_dbus)
pendrel_warnings(pendrel_kde)

# The desktop portal: the two keys through its global shortcuts, where the compositor binds
# them (KDE Plasma, GNOME 48 and later; the triggers name the keys by their X keysyms'
# xkbcommon names), and the pointer through its remote desktop, which asks the user. moc for
# the portal's signals.
pkg_check_modules(PENDREL_XKBCOMMON REQUIRED IMPORTED_TARGET xkbcommon)
add_library(pendrel_portal STATIC
  qt/global_shortcuts_portal.cpp
  qt/portal_qt.cpp
  qt/remote_desktop_portal.cpp
)
set_target_properties(pendrel_portal PROPERTIES AUTOMOC ON)
target_link_libraries(pendrel_portal PUBLIC pendrel_core pendrel_dbus
                                     PRIVATE pendrel_keys_x11 PkgConfig::PENDREL_XKBCOMMON)
pendrel_warnings(pendrel_portal)

# GNOME's pointer through mutter's remote desktop on the session bus. moc for the slot its
# sessions' Closed signal needs.
add_library(pendrel_gnome STATIC
  qt/remote_desktop_gnome.cpp
)
set_target_properties(pendrel_gnome PROPERTIES AUTOMOC ON)
target_link_libraries(pendrel_gnome PUBLIC pendrel_core pendrel_dbus)
pendrel_warnings(pendrel_gnome)

add_library(pendrel_qt STATIC
  posix/file_ops_posix.cpp
  qt/about_qt.cpp
  qt/desktop_qt.cpp
  qt/font_check_qt.cpp
  qt/gio_qt.cpp
  qt/main_window_qt.cpp
  qt/program_qt.cpp
  qt/session_end_qt.cpp
  qt/single_instance_qt.cpp
  qt/utilities_qt.cpp
  x11/desktop_x11.cpp
  x11/motion_events_x11.cpp
)
target_link_libraries(pendrel_qt PUBLIC pendrel_core pendrel_keys_x11 pendrel_kde pendrel_gnome
                                        pendrel_portal pendrel_wayland
                                        Qt6::Widgets Qt6::Network
                                        PkgConfig::PENDREL_XCB PkgConfig::PENDREL_FONTCONFIG
                                 PRIVATE Qt6::DBus PkgConfig::PENDREL_GIO)
# The window's icon and the About dialog's pointing hand, read by Qt's own ico image reader.
qt_add_resources(pendrel_qt pendrel_icons PREFIX /pendrel BASE resources
                 FILES resources/pendrel.ico resources/hand.cur)
pendrel_warnings(pendrel_qt)

add_executable(pendrel qt/main_qt.cpp)
target_link_libraries(pendrel PRIVATE pendrel_qt)
pendrel_warnings(pendrel)
set_target_properties(pendrel PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

# The three documents beside the program, where the Help menu looks first: Readme.txt and
# Help.txt of the Linux program, History.txt shared with the Windows one. The package
# installs the same files.
set(PENDREL_LINUX_DOCUMENTS ${CMAKE_SOURCE_DIR}/resources/linux/Readme.txt
                            ${CMAKE_SOURCE_DIR}/resources/linux/Help.txt
                            ${CMAKE_SOURCE_DIR}/resources/History.txt)
foreach(source IN LISTS PENDREL_LINUX_DOCUMENTS)
  get_filename_component(document ${source} NAME)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/${document}
                     COMMAND ${CMAKE_COMMAND} -E copy ${source} ${CMAKE_BINARY_DIR}/${document}
                     DEPENDS ${source}
                     VERBATIM)
  list(APPEND pendrel_linux_documents ${CMAKE_BINARY_DIR}/${document})
endforeach()
add_custom_target(pendrel_documents ALL DEPENDS ${pendrel_linux_documents})
add_dependencies(pendrel pendrel_documents)

# What `cmake --install` and `cpack` make of this build: the Debian package.
include(cmake/package_linux.cmake)
