#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pendrel {

struct AppPaths {
    std::string appPath;  // the program directory, ending in exactly one backslash
    std::string iniPath;  // the settings file beside the executable
};

// The program directory and settings file for a Windows executable's directory.
AppPaths F_AppPaths(std::string_view executableDirectory);

// Where the program is, keeps its settings and finds its three documents, in UTF-8. Each
// front end supplies them to the form.
struct ProgramPaths {
    std::string appPath;  // the program's folder
    std::string iniPath;  // the settings file
    // Where Readme.txt, Help.txt and History.txt are looked for, in this order. Each document
    // is looked for on its own: the first folder that holds it as a file is where it opens.
    std::vector<std::string> documentFolders;
};

// Windows: everything beside the executable, whose full path is given in UTF-8.
ProgramPaths WindowsProgramPaths(std::string_view executablePath);

// The settings file on a desktop that follows the XDG base directories:
// $XDG_CONFIG_HOME/pendrel/Pendrel.ini, or ~/.config/pendrel/Pendrel.ini when that variable is
// unset, empty or not an absolute path; nothing when HOME does not help either. Either
// argument may be null (an unset variable).
std::optional<std::string> XdgSettingsFile(const char* xdgConfigHome, const char* home);

// Linux: the settings where the XDG base directory rules put them (XdgSettingsFile; empty
// variables count as unset); the documents beside the executable first (a build tree, an
// unpacked archive), then in the installed layout's <prefix>/share/doc/pendrel.
ProgramPaths LinuxProgramPaths(std::string_view executable, std::string_view xdgConfigHome,
                               std::string_view home);

}  // namespace pendrel
