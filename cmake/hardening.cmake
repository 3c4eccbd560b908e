# Native builds without sanitizers (the program, its package, and the tests built with it):
# what Debian's hardened builds add to a compiler that already makes position-independent
# executables. Fortified libc calls check their buffer sizes (they need the optimizer, so
# not in a Debug build), functions with arrays on the stack check a canary on return, and
# every relocation is done at start-up and then made read-only (RELRO with BIND_NOW).
# The sanitizer builds leave them out: the sanitizers do these checks their own way.
if(NOT WIN32 AND NOT PENDREL_SANITIZE)
  add_compile_options(
    -fstack-protector-strong
    "$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
  add_link_options(LINKER:-z,relro LINKER:-z,now)
endif()
