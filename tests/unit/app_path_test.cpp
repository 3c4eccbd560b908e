#include "core/app_path.h"

#include "core/paths.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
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

TEST(XdgSettingsFile, ConfigHomeElseHomeDotConfig) {
    const struct {
        const char* xdgConfigHome;
        const char* home;
        std::optional<std::string> expected;
    } cases[] = {
        {"/x/conf", "/home/u", "/x/conf/pendrel/Pendrel.ini"},
        {nullptr, "/home/u", "/home/u/.config/pendrel/Pendrel.ini"},
        {"", "/home/u", "/home/u/.config/pendrel/Pendrel.ini"},
        // Relative paths are to be ignored, by the XDG rules.
        {"conf", "/home/u", "/home/u/.config/pendrel/Pendrel.ini"},
        {nullptr, nullptr, std::nullopt},
        {nullptr, "", std::nullopt},
        {"", "home", std::nullopt},
        {"/x/conf", nullptr, "/x/conf/pendrel/Pendrel.ini"},
        // A folder named with its closing slash gains no second one; the root's home too.
        {"/x/conf/", "/home/u", "/x/conf/pendrel/Pendrel.ini"},
        {nullptr, "/", "/.config/pendrel/Pendrel.ini"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.xdgConfigHome ? c.xdgConfigHome : "(unset)") << " "
                                        << (c.home ? c.home : "(unset)"));
        EXPECT_EQ(XdgSettingsFile(c.xdgConfigHome, c.home), c.expected);
    }
}

// The settings file as the XDG rules place it (XdgSettingsFile's own table has the rules).
TEST(LinuxProgramPaths, SettingsFollowTheXdgConfigHome) {
    EXPECT_EQ(LinuxProgramPaths("/usr/bin/pendrel", "/home/u/cfg", "/home/u").iniPath,
              "/home/u/cfg/pendrel/Pendrel.ini");
    EXPECT_EQ(LinuxProgramPaths("/usr/bin/pendrel", "", "/home/u").iniPath,
              "/home/u/.config/pendrel/Pendrel.ini");
    EXPECT_EQ(LinuxProgramPaths("/usr/bin/pendrel", "", "").iniPath, "");
    EXPECT_EQ(LinuxProgramPaths("/usr/bin/pendrel", "", "").appPath, "/usr/bin");
}

// Beside the executable first (a build tree, an unpacked archive), then the installed
// layout's <prefix>/share/doc/pendrel; which of them holds a document is the Help menu's
// question, asked per document when it is chosen.
TEST(LinuxProgramPaths, DocumentsBesideTheProgramThenInTheSharedDocFolder) {
    using Folders = std::vector<std::string>;
    const struct {
        const char* executable;
        Folders folders;
    } cases[] = {
        {"/usr/bin/pendrel", {"/usr/bin", "/usr/share/doc/pendrel"}},
        {"/opt/ペンドレル/bin/pendrel",
         {"/opt/ペンドレル/bin", "/opt/ペンドレル/share/doc/pendrel"}},
        {"/home/u/src/build/linux/pendrel",
         {"/home/u/src/build/linux", "/home/u/src/build/share/doc/pendrel"}},
        // In the root folder itself: the root is its own parent.
        {"/pendrel", {"/", "/share/doc/pendrel"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.executable);
        EXPECT_EQ(LinuxProgramPaths(c.executable, "", "/h").documentFolders, c.folders);
    }
}

}  // namespace
}  // namespace pendrel
