# Cross build with MinGW-w64 (posix threads, static runtime). PENDREL_MINGW_ARCH selects
# x86_64 or i686; the two toolchain files below set it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${PENDREL_MINGW_ARCH})
set(triple ${PENDREL_MINGW_ARCH}-w64-mingw32)

set(CMAKE_C_COMPILER ${triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triple}-g++-posix)
set(CMAKE_RC_COMPILER ${triple}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Everything the runtime needs goes into the exe; ASLR and DEP on; symbols stripped in release.
set(pendrel_link "-static -static-libgcc -static-libstdc++ -Wl,--dynamicbase -Wl,--nxcompat")
if(PENDREL_MINGW_ARCH STREQUAL "x86_64")
  string(APPEND pendrel_link " -Wl,--high-entropy-va")
endif()
set(CMAKE_EXE_LINKER_FLAGS_INIT "${pendrel_link}")
set(CMAKE_EXE_LINKER_FLAGS_RELEASE_INIT "-s -Wl,--gc-sections")
set(CMAKE_CXX_FLAGS_RELEASE_INIT "-O2 -DNDEBUG -ffunction-sections -fdata-sections")

# Test programs run under Wine, through a wrapper that gives them a private prefix and display.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh)
