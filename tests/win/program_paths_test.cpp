// The program's folder, settings file and documents as Windows paths.
#include "core/app_path.h"

#include <gtest/gtest.h>

#include <string>

#include "core/paths.h"
#include "win/text_win.h"

namespace pendrel {
namespace {

TEST(WindowsProgramPaths, EverythingBesideTheExecutableWithOneBackslash) {
    const struct {
        const char* executable;
        const wchar_t* folder;
        const wchar_t* ini;
        const wchar_t* readme;
    } cases[] = {
        {R"(C:\Tools\pendrel.exe)", LR"(C:\Tools\)", LR"(C:\Tools\Pendrel.ini)",
         LR"(C:\Tools\Readme.txt)"},
        {R"(D:\pendrel.exe)", LR"(D:\)", LR"(D:\Pendrel.ini)", LR"(D:\Readme.txt)"},
        // UTF-8 in, UTF-16 out: no code page on the way.
        {"C:\\\xE3\x83\x9A\xE3\x83\xB3\\pendrel.exe", L"C:\\\u30DA\u30F3\\",
         L"C:\\\u30DA\u30F3\\Pendrel.ini", L"C:\\\u30DA\u30F3\\Readme.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.executable);
        const ProgramPaths paths = WindowsProgramPaths(c.executable);
        EXPECT_EQ(Widen(paths.appPath), c.folder);
        EXPECT_EQ(Widen(paths.iniPath), c.ini);
        ASSERT_EQ(paths.documentFolders.size(), 1u) << "one folder only: beside the exe";
        EXPECT_EQ(Widen(JoinPath(paths.documentFolders.front(), "Readme.txt")), c.readme);
    }
}

}  // namespace
}  // namespace pendrel
