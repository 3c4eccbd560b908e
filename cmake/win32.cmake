# The Win32 front end and pendrel.exe.

add_library(pendrel_win STATIC
  app/main_window_win.cpp
  app/single_instance_win.cpp
  fileutil/automation_win.cpp
  fileutil/file_exe_win.cpp
  fileutil/file_win.cpp
  help/about_win.cpp
  hotkeys/desktop_win.cpp
  hotkeys/window_hook_win.cpp
  platform/dpi_win.cpp
  platform/message_box_win.cpp
  platform/module_path_win.cpp
  platform/system_error_win.cpp
  platform/text_win.cpp
  platform/window_win.cpp
  settings/profile_win.cpp
)
target_link_libraries(pendrel_win PUBLIC pendrel_core user32 gdi32 comctl32 comdlg32 shell32
                                         ole32 oleaut32 uuid)
target_compile_definitions(pendrel_win PUBLIC UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX
                                              _WIN32_WINNT=0x0A00 WINVER=0x0A00)
pendrel_warnings(pendrel_win)

add_executable(pendrel WIN32 app/main_win.cpp resources/pendrel.rc)
target_link_libraries(pendrel PRIVATE pendrel_win)
pendrel_warnings(pendrel)
set_target_properties(pendrel PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

if(MSVC)
  target_link_options(pendrel PRIVATE /MANIFEST:NO /DYNAMICBASE /NXCOMPAT)
  set_property(TARGET pendrel pendrel_win pendrel_core PROPERTY
               MSVC_RUNTIME_LIBRARY "MultiThreaded$<$<CONFIG:Debug>:Debug>")
else()
  target_link_options(pendrel PRIVATE -municode)
endif()
