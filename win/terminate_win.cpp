// What std::terminate does in pendrel.exe: says why on stderr where there is one, and ends
// the program with abort's failure code.
//
// libstdc++ starts with, and goes back to after set_terminate(nullptr), a handler it names
// __gnu_cxx::__verbose_terminate_handler, which spells out the exception's type through the
// demangler: some 45 KB of a statically linked exe for a line that a start from the
// desktop never shows. Defined here, it is ours that the library finds, saying the same but
// the type's name, and the library's own (with the demangler behind it) stays out of the
// link. This file is a source of the exe itself: from an archive it would be looked for
// only after the library's definition had been taken.
#include <cstdio>
#include <cstdlib>
#include <exception>

namespace pendrel {

namespace {

[[noreturn]] void EndOnTerminate() noexcept {
    // A second call, from a failure while saying why, only ends.
    static bool ending = false;
    if (!ending) {
        ending = true;
        if (const std::exception_ptr current = std::current_exception()) {
            std::fputs("terminate called after throwing an exception\n", stderr);
            try {
                std::rethrow_exception(current);
            } catch (const std::exception& error) {
                std::fputs("  what():  ", stderr);
                std::fputs(error.what(), stderr);
                std::fputs("\n", stderr);
            } catch (...) {
            }
        } else {
            std::fputs("terminate called without an active exception\n", stderr);
        }
    }
    std::abort();
}

}  // namespace

}  // namespace pendrel

#if defined(__GLIBCXX__)
void __gnu_cxx::__verbose_terminate_handler() {
    pendrel::EndOnTerminate();
}
#else
// Other runtimes' own handler brings nothing heavy along: ours is set at start.
[[maybe_unused]] static const std::terminate_handler g_runtimeTerminate =
    std::set_terminate(pendrel::EndOnTerminate);
#endif
