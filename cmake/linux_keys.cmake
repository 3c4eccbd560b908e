# The system-wide keys on X11: passive key grabs on Qt's own xcb connection.
find_package(Qt6 REQUIRED COMPONENTS Core Gui)
find_package(PkgConfig REQUIRED)
pkg_check_modules(PENDREL_KEYS_XCB REQUIRED IMPORTED_TARGET xcb xcb-keysyms)

add_library(pendrel_keys_x11 STATIC
  hotkeys/key_grabber_qt.cpp
  hotkeys/key_grabber_x11.cpp
)
target_link_libraries(pendrel_keys_x11 PUBLIC pendrel_core Qt6::Core Qt6::Gui
                                              PkgConfig::PENDREL_KEYS_XCB)
pendrel_warnings(pendrel_keys_x11)
