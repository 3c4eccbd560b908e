# Sanitizer builds: PENDREL_SANITIZE is a -fsanitize= list (address,undefined) for every target
# of a native build. Any finding ends the program (no recovery), so a test that trips one fails.
# PENDREL_FUZZ adds the libFuzzer targets (fuzz/), which need clang, and implies
# address,undefined when no list is given: a fuzzer that does not check memory finds little.
set(PENDREL_SANITIZE "" CACHE STRING "Native builds: sanitizers for every target, e.g. address,undefined")
option(PENDREL_FUZZ "Native clang builds: the libFuzzer targets and their corpus replays" OFF)

if(PENDREL_FUZZ)
  if(WIN32 OR NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "PENDREL_FUZZ needs a native clang build (CMAKE_CXX_COMPILER=clang++)")
  endif()
  if(NOT PENDREL_SANITIZE)
    set(PENDREL_SANITIZE "address,undefined")
  endif()
endif()

if(PENDREL_SANITIZE)
  if(WIN32)
    message(FATAL_ERROR "PENDREL_SANITIZE is for native builds")
  endif()
  add_compile_options(-fsanitize=${PENDREL_SANITIZE} -fno-omit-frame-pointer
                      -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${PENDREL_SANITIZE})
endif()

if(PENDREL_FUZZ)
  # Coverage feedback for the fuzzer from every file it reaches, the core included; only the
  # fuzz targets link libFuzzer's own main.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
