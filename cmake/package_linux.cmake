# The Linux release: what `cmake --install` puts in a prefix and `cpack` packs into
# pendrel_<version>_<arch>.deb (installed under /usr), the same files in the same places:
#   bin/pendrel
#   share/doc/pendrel/       Readme.txt Help.txt (the Linux ones), History.txt, copyright,
#                            changelog.gz
#   share/man/man1/          pendrel.1.gz
#   share/applications/      pendrel.desktop
#   share/metainfo/          org.example.pendrel.metainfo.xml
#   share/icons/hicolor/NxN/apps/pendrel.png   N = 16, 32, 48, 256
# The folders are written out rather than taken from GNUInstallDirs: the program looks for
# its documents in <its folder>/../share/doc/pendrel whatever a configuration says.
# The icons are committed PNGs that scripts/make-icon.py draws along with pendrel.ico.

find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(pendrel_maintainer "ペンドレル プロジェクト <pendrel@example.org>")
set(pendrel_linux_resources ${CMAKE_SOURCE_DIR}/resources/linux)
set(pendrel_package_files ${CMAKE_BINARY_DIR}/package)
set(pendrel_doc_dir share/doc/pendrel)
set(pendrel_package_helper ${CMAKE_SOURCE_DIR}/cmake/linux_package_files.py)

# The day of this version, from its heading in History.txt ("Ver 1.0.1 (2003年10月29日)"),
# for the metainfo's release and the manual page.
file(STRINGS ${CMAKE_SOURCE_DIR}/resources/History.txt pendrel_heading
     REGEX "^Ver ${PROJECT_VERSION} \\(")
if(NOT pendrel_heading MATCHES "\\(([0-9][0-9][0-9][0-9])年([0-9]+)月([0-9]+)日\\)")
  message(FATAL_ERROR "resources/History.txt has no dated entry for Ver ${PROJECT_VERSION}")
endif()
set(pendrel_year ${CMAKE_MATCH_1})
set(pendrel_month ${CMAKE_MATCH_2})
set(pendrel_day ${CMAKE_MATCH_3})
foreach(part pendrel_month pendrel_day)
  if(${part} LESS 10)
    set(${part} 0${${part}})
  endif()
endforeach()
set(PENDREL_RELEASE_DATE ${pendrel_year}-${pendrel_month}-${pendrel_day})

configure_file(${pendrel_linux_resources}/org.example.pendrel.metainfo.xml.in
               ${pendrel_package_files}/org.example.pendrel.metainfo.xml @ONLY)
configure_file(${pendrel_linux_resources}/pendrel.1.in ${pendrel_package_files}/pendrel.1
               @ONLY)

add_custom_command(OUTPUT ${pendrel_package_files}/changelog.gz
                   COMMAND ${Python3_EXECUTABLE} ${pendrel_package_helper} changelog
                           ${CMAKE_SOURCE_DIR}/resources/History.txt ${PROJECT_VERSION}
                           ${pendrel_maintainer} ${pendrel_package_files}/changelog.gz
                   DEPENDS ${CMAKE_SOURCE_DIR}/resources/History.txt ${pendrel_package_helper}
                   COMMENT "Writing the package's changelog from History.txt"
                   VERBATIM)
add_custom_command(OUTPUT ${pendrel_package_files}/pendrel.1.gz
                   COMMAND ${Python3_EXECUTABLE} ${pendrel_package_helper} gzip
                           ${pendrel_package_files}/pendrel.1 ${pendrel_package_files}/pendrel.1.gz
                   DEPENDS ${pendrel_package_files}/pendrel.1 ${pendrel_package_helper}
                   VERBATIM)
add_custom_target(pendrel_package_files ALL
                  DEPENDS ${pendrel_package_files}/changelog.gz
                          ${pendrel_package_files}/pendrel.1.gz)

# Folders made on the way get the usual rwxr-xr-x whatever the umask of the one building.
set(pendrel_directory_permissions OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
                                  GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${pendrel_directory_permissions})

# One component, and only the release's files in it: whatever else the build makes stays out
# of the package and of `cmake --install`.
install(TARGETS pendrel RUNTIME DESTINATION bin COMPONENT pendrel)
# A stripped program (cpack, `cmake --install --strip`) also loses the compilers' notes, as
# Debian's own packages do.
install(CODE "if(CMAKE_INSTALL_DO_STRIP)
  execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment --remove-section=.note
                          \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/pendrel\"
                  COMMAND_ERROR_IS_FATAL ANY)
endif()" COMPONENT pendrel)
install(FILES ${PENDREL_LINUX_DOCUMENTS} ${pendrel_linux_resources}/copyright
              ${pendrel_package_files}/changelog.gz
        DESTINATION ${pendrel_doc_dir} COMPONENT pendrel)
install(FILES ${pendrel_package_files}/pendrel.1.gz DESTINATION share/man/man1
        COMPONENT pendrel)
# KWin lets a program move its pointer (fake input) when a menu entry whose Exec= is the
# program's own path asks for it: the path is the prefix's, known when installing.
install(CODE "file(READ \"${pendrel_linux_resources}/pendrel.desktop.in\" entry)
string(REPLACE \"@PENDREL_BINARY@\" \"\${CMAKE_INSTALL_PREFIX}/bin/pendrel\" entry \"\${entry}\")
file(WRITE \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/share/applications/pendrel.desktop\"
     \"\${entry}\")" COMPONENT pendrel)
install(FILES ${pendrel_package_files}/org.example.pendrel.metainfo.xml
        DESTINATION share/metainfo COMPONENT pendrel)
foreach(size 16 32 48 256)
  install(FILES ${pendrel_linux_resources}/icons/pendrel-${size}.png
          DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME pendrel.png
          COMPONENT pendrel)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pendrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${pendrel_maintainer})
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};pendrel;pendrel;/")
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${pendrel_directory_permissions})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_VERBATIM_VARIABLES ON)

# pendrel_<version>_<arch>.deb: no Debian revision, the package is its own upstream.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${pendrel_maintainer})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://pendrel.example.org/)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "moves the mouse pointer by itself
ペンドレル (Pendrel) moves the mouse pointer every 50 ms by a chosen step,
horizontally, vertically or both, turning back at the edges of the work area
until it is stopped. The motion starts and stops from the window's buttons and
menus, an icon in the notification area and two keys that work whichever
program has the focus; the choices are kept in an INI file.
.
The interface is in Japanese. The program runs on X11; under a Wayland session
it runs through XWayland, where the compositor does not see its motion and its
keys work only while its window has the focus.")
# The libraries the program links, as dpkg-shlibdeps finds them; Qt's xcb platform plugin
# and its icon reader come with libqt6gui6.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Every text on screen is Japanese: without a font that has its characters each one is a
# box, so a Japanese gothic is a dependency (the About dialog's families, IPA first), added
# to what dpkg-shlibdeps finds. The Help menu opens the documents through xdg-open.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-ipafont-gothic | fonts-noto-cjk | fonts-vlgothic")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
