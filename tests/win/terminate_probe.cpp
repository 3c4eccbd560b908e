// A program that ends through std::terminate, linked with pendrel.exe's terminate handler,
// for the terminate tests; a console program, so that abort says nothing in a box.
//   terminate_probe.exe exception|none|reset
#include <cstring>
#include <exception>
#include <stdexcept>

int main(int argc, char** argv) {
    const char* how = argc > 1 ? argv[1] : "";
    if (std::strcmp(how, "exception") == 0) {
        try {
            throw std::runtime_error("what the probe threw");
        } catch (...) {
            std::terminate();
        }
    }
    if (std::strcmp(how, "reset") == 0) {
        // A null handler puts the runtime's default back.
        std::set_terminate(nullptr);
    }
    std::terminate();
}
