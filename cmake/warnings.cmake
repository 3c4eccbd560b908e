# Warnings on, and Japanese literals read as UTF-8, on every compiler we build with.
function(pendrel_warnings target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4 /permissive- /utf-8)
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -finput-charset=UTF-8
                                             -fexec-charset=UTF-8)
  endif()
endfunction()
