#pragma once

#include <filesystem>
#include <string>

namespace pendrel::test {

// The private desktop that every file utility test runs in. main() lays it out and points
// HOME, the XDG folders and PATH at it before anything reads them: GLib reads them once per
// process, and Qt keeps the opener it found.
struct TestDesktop {
    std::filesystem::path root;       // everything below lies inside it
    std::filesystem::path bin;        // first on PATH: the stand-in opener and test programs
    std::filesystem::path dataHome;   // XDG_DATA_HOME, where the trash is
    std::filesystem::path editor;     // the program mimeapps.list names for text/plain
    std::filesystem::path viewer;     // the program for image/png, found on PATH
    std::filesystem::path openedLog;  // what the stand-in xdg-open was asked to open
};

const TestDesktop& Desktop();

// Puts the stand-in xdg-open on PATH, or takes it away (Qt then finds no opener).
void SetOpener(bool present);

// The lines the stand-in xdg-open wrote so far.
std::string OpenedSoFar();

// Waits (with the event loop running) until the stand-in opener has written `line`.
bool WaitUntilOpened(const std::string& line);

}  // namespace pendrel::test
