#include "app/app_path.h"

namespace pendrel {

namespace {
constexpr std::string_view kIniName = "Pendrel.ini";
}

AppPaths F_AppPaths(std::string_view executableDirectory) {
    std::string appPath(executableDirectory);
    if (appPath.empty() || appPath.back() != '\\') {
        appPath += '\\';
    }
    return {appPath, appPath + std::string(kIniName)};
}

}  // namespace pendrel
