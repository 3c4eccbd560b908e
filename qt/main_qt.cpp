// pendrel: moves the mouse pointer by itself (Linux, X11).
#include "core/run_program.h"
#include "qt/program_qt.h"

int main(int argc, char** argv) {
    pendrel::StdioConsole console;
    return pendrel::RunProgram(pendrel::ProgramArguments(argc, argv), console, [&] {
        return std::unique_ptr<pendrel::ProgramFrontEnd>(pendrel::QtFrontEnd::Open(argc, argv));
    });
}
