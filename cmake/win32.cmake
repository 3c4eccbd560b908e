# The Win32 front end and pendrel.exe.

add_library(pendrel_win STATIC
  win/about_win.cpp
  win/automation_win.cpp
  win/console_win.cpp
  win/desktop_win.cpp
  win/dpi_win.cpp
  win/file_exe_win.cpp
  win/file_win.cpp
  win/main_window_win.cpp
  win/message_box_win.cpp
  win/module_path_win.cpp
  win/profile_win.cpp
  win/program_win.cpp
  win/single_instance_win.cpp
  win/system_error_win.cpp
  win/text_win.cpp
  win/window_hook_win.cpp
  win/window_win.cpp
)
target_link_libraries(pendrel_win PUBLIC pendrel_core user32 gdi32 comctl32 comdlg32 shell32
                                         ole32 oleaut32 uuid)
target_compile_definitions(pendrel_win PUBLIC UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX
                                              _WIN32_WINNT=0x0A00 WINVER=0x0A00)
pendrel_warnings(pendrel_win)

# The terminate handler is a source of the exe itself, so that the runtime's default one
# (and the demangler it brings) is never taken from the library; see terminate_win.cpp.
add_executable(pendrel WIN32 win/main_win.cpp win/terminate_win.cpp win/pendrel.rc)
target_link_libraries(pendrel PRIVATE pendrel_win)
pendrel_warnings(pendrel)
set_target_properties(pendrel PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

if(MSVC)
  target_link_options(pendrel PRIVATE /MANIFEST:NO /DYNAMICBASE /NXCOMPAT)
  set_property(TARGET pendrel pendrel_win pendrel_core PROPERTY
               MSVC_RUNTIME_LIBRARY "MultiThreaded$<$<CONFIG:Debug>:Debug>")
else()
  # The link map shows what each library member adds to the exe; the size check reads it.
  set(pendrel_link_map ${CMAKE_BINARY_DIR}/pendrel.map)
  target_link_options(pendrel PRIVATE -municode "LINKER:-Map=${pendrel_link_map}")
endif()
