#include "app/app_path.h"

#include "platform/paths.h"

#include <gtest/gtest.h>

#include <vector>

namespace pendrel {
namespace {

struct PathCase {
    const char* executable;
    const char* directory;
    const char* appPath;
    const char* iniPath;
};

TEST(AppPaths, FolderAndSettingsFileBesideTheExecutable) {
    const std::vector<PathCase> cases = {
        {R"(C:\Tools\pendrel.exe)", R"(C:\Tools)", R"(C:\Tools\)", R"(C:\Tools\Pendrel.ini)"},
        {R"(D:\pendrel.exe)", R"(D:\)", R"(D:\)", R"(D:\Pendrel.ini)"},
        {R"(C:\Program Files\ペンドレル\pendrel.exe)", R"(C:\Program Files\ペンドレル)",
         R"(C:\Program Files\ペンドレル\)", R"(C:\Program Files\ペンドレル\Pendrel.ini)"},
        {R"(\\server\share\tools\pendrel.exe)", R"(\\server\share\tools)",
         R"(\\server\share\tools\)", R"(\\server\share\tools\Pendrel.ini)"},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.executable);
        const std::string directory = ExecutableDirectory(c.executable);
        EXPECT_EQ(directory, c.directory);
        const AppPaths paths = F_AppPaths(directory);
        EXPECT_EQ(paths.appPath, c.appPath);
        EXPECT_EQ(paths.iniPath, c.iniPath);
    }
}

}  // namespace
}  // namespace pendrel
