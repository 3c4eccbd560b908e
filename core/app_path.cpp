#include "core/app_path.h"

#include <utility>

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
    AppPaths paths = F_AppPaths(ExecutableDirectory(executablePath));
    return {paths.appPath, std::move(paths.iniPath), {paths.appPath}};
}

std::optional<std::string> XdgSettingsFile(const char* xdgConfigHome, const char* home) {
    const auto absolute = [](const char* path) { return path != nullptr && path[0] == '/'; };
    std::string folder;
    if (absolute(xdgConfigHome)) {
        folder = xdgConfigHome;
    } else if (absolute(home)) {
        folder = JoinPath(home, ".config");
    } else {
        return std::nullopt;
    }
    return JoinPath(JoinPath(folder, "pendrel"), kIniFileName);
}

ProgramPaths LinuxProgramPaths(std::string_view executable, std::string_view xdgConfigHome,
                               std::string_view home) {
    ProgramPaths paths;
    paths.appPath = ParentFolder(executable);

    // With neither variable of use there is nowhere to keep the settings: the empty path
    // reads as a missing file and cannot be written.
    const std::string xdg(xdgConfigHome);
    const std::string homeFolder(home);
    paths.iniPath = XdgSettingsFile(xdg.c_str(), homeFolder.c_str()).value_or(std::string());

    // <prefix>/bin/pendrel -> <prefix>/share/doc/pendrel
    paths.documentFolders = {
        paths.appPath,
        JoinPath(JoinPath(JoinPath(ParentFolder(paths.appPath), "share"), "doc"), "pendrel")};
    return paths;
}

}  // namespace pendrel
