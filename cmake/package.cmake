# The release of a Windows build: pendrel.exe and its three documents.
#  - The documents are copied beside the exe at build time, so the Help menu finds them in
#    the build folder as it does in an unpacked release.
#  - `cmake --install` puts the exe and the documents in the prefix, nothing else.
#  - `cpack` makes pendrel-<version>-win64.zip (or -win32.zip) holding one folder of that
#    name with the four files: unpacked anywhere, they stay together with the Pendrel.ini
#    that the program writes beside itself, and deleting the folder removes the program.

set(pendrel_documents Readme.txt Help.txt History.txt)

# Where the exe lands: its output folder, plus the configuration's subfolder for
# multi-configuration generators (Visual Studio).
get_target_property(pendrel_exe_dir pendrel RUNTIME_OUTPUT_DIRECTORY)
get_property(pendrel_multi_config GLOBAL PROPERTY GENERATOR_IS_MULTI_CONFIG)
if(pendrel_multi_config)
  string(APPEND pendrel_exe_dir "/$<CONFIG>")
endif()

set(pendrel_document_sources "")
set(pendrel_document_copies "")
foreach(document IN LISTS pendrel_documents)
  set(source ${CMAKE_SOURCE_DIR}/resources/${document})
  add_custom_command(OUTPUT ${pendrel_exe_dir}/${document}
                     COMMAND ${CMAKE_COMMAND} -E copy ${source} ${pendrel_exe_dir}/${document}
                     DEPENDS ${source}
                     COMMENT "Copying ${document} beside pendrel.exe"
                     VERBATIM)
  list(APPEND pendrel_document_sources ${source})
  list(APPEND pendrel_document_copies ${pendrel_exe_dir}/${document})
endforeach()
add_custom_target(pendrel_documents ALL DEPENDS ${pendrel_document_copies})
# Building only the exe (`--target pendrel`) brings the documents along.
add_dependencies(pendrel pendrel_documents)

# One component, and only the release's files in it: a CPack archive of the whole project
# or a plain `cmake --install` then holds these four files whatever else the build made.
install(TARGETS pendrel RUNTIME DESTINATION . COMPONENT pendrel)
install(FILES ${pendrel_document_sources} DESTINATION . COMPONENT pendrel)

if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(pendrel_platform win64)
else()
  set(pendrel_platform win32)
endif()

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME pendrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME pendrel-${PROJECT_VERSION}-${pendrel_platform})
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};pendrel;pendrel;/")
set(CPACK_VERBATIM_VARIABLES ON)
include(CPack)
