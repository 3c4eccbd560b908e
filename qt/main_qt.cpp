// pendrel: moves the mouse pointer by itself (Linux, X11).
#include "core/run_program.h"
#include "qt/program_qt.h"

int main(int argc, char** argv) {
    const auto frontEnd = pendrel::QtFrontEnd::Open(argc, argv);
    return frontEnd ? pendrel::RunProgram(*frontEnd) : 1;
}
