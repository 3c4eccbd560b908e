#include "app/app_path.h"

#include "platform/paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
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

// The XDG rules: $XDG_CONFIG_HOME when it is an absolute path, ~/.config otherwise.
TEST(LinuxProgramPaths, SettingsFollowTheXdgConfigHome) {
    const struct {
        const char* xdg;
        const char* ini;
    } cases[] = {
        {"/home/u/cfg", "/home/u/cfg/pendrel/Pendrel.ini"},
        {"", "/home/u/.config/pendrel/Pendrel.ini"},
        {"relative/cfg", "/home/u/.config/pendrel/Pendrel.ini"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xdg);
        const ProgramPaths paths = LinuxProgramPaths("/usr/bin/pendrel", c.xdg, "/home/u");
        EXPECT_EQ(paths.iniPath, c.ini);
        EXPECT_EQ(paths.appPath, "/usr/bin");
    }
}

// Beside the executable (a build tree, an unpacked archive) when Readme.txt is there, else
// the installed layout.
TEST(LinuxProgramPaths, DocumentsBesideTheProgramOrInTheSharedDocFolder) {
    namespace fs = std::filesystem;
    const fs::path root = fs::path(testing::TempDir()) / "pendrel-program-paths";
    fs::remove_all(root);
    fs::create_directories(root / "bin");
    EXPECT_EQ(LinuxProgramPaths(root / "bin" / "pendrel", "", "/h").documents,
              root / "share" / "doc" / "pendrel");
    std::ofstream(root / "bin" / "Readme.txt") << "x";
    EXPECT_EQ(LinuxProgramPaths(root / "bin" / "pendrel", "", "/h").documents, root / "bin");
    fs::remove_all(root);
}

}  // namespace
}  // namespace pendrel
