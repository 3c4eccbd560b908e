#include "core/app_path.h"

#include "core/paths.h"
#include "core/settings_file.h"

namespace pendrel {

AppPaths F_AppPaths(std::string_view executableDirectory) {
    std::string appPath(executableDirectory);
    if (appPath.empty() || appPath.back() != '\\') {
        appPath += '\\';
    }
    return {appPath, appPath + std::string(kIniFileName)};
}

ProgramPaths WindowsProgramPaths(std::string_view executablePath) {
    const AppPaths paths = F_AppPaths(ExecutableDirectory(executablePath));
    const std::filesystem::path folder = Utf8ToPath(paths.appPath);
    return {folder, Utf8ToPath(paths.iniPath), {folder}};
}

std::optional<std::filesystem::path> XdgSettingsFile(const char* xdgConfigHome, const char* home) {
    std::filesystem::path folder;
    if (xdgConfigHome != nullptr && std::filesystem::path(xdgConfigHome).is_absolute()) {
        folder = xdgConfigHome;
    } else if (home != nullptr && std::filesystem::path(home).is_absolute()) {
        folder = std::filesystem::path(home) / ".config";
    } else {
        return std::nullopt;
    }
    return folder / "pendrel" / kIniFileName;
}

ProgramPaths LinuxProgramPaths(const std::filesystem::path& executable,
                               std::string_view xdgConfigHome, std::string_view home) {
    ProgramPaths paths;
    paths.appPath = executable.parent_path();

    // With neither variable of use there is nowhere to keep the settings: the empty path
    // reads as a missing file and cannot be written.
    const std::string xdg(xdgConfigHome);
    const std::string homeFolder(home);
    paths.iniPath =
        XdgSettingsFile(xdg.c_str(), homeFolder.c_str()).value_or(std::filesystem::path{});

    // <prefix>/bin/pendrel -> <prefix>/share/doc/pendrel
    paths.documentFolders = {paths.appPath,
                             paths.appPath.parent_path() / "share" / "doc" / "pendrel"};
    return paths;
}

}  // namespace pendrel
