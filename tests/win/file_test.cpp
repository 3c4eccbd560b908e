// clsFile against the real file system, disk query and shell, in private folders.
#include "win/file_win.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "temp_folder.h"
#include "win/text_win.h"

namespace pendrel {
namespace {

namespace fs = std::filesystem;

// Our side speaks UTF-8 paths.
std::string Utf8(const fs::path& path) {
    return Narrow(path.native());
}

// Creates an empty file through the W call itself, so that paths past MAX_PATH work too.
bool MakeFile(const fs::path& path, DWORD attributes = FILE_ATTRIBUTE_NORMAL) {
    HANDLE file =
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, attributes, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    CloseHandle(file);
    return true;
}

// A drive letter with nothing mapped to it (Wine maps only a few).
std::wstring MissingDrive() {
    const DWORD drives = GetLogicalDrives();
    for (wchar_t letter = L'Z'; letter >= L'D'; --letter) {
        if ((drives & (1u << (letter - L'A'))) == 0) {
            return std::wstring(1, letter) + L":\\";
        }
    }
    return {};
}

// ---------------------------------------------------------------------------------------------

class ExistFileTest : public testing::Test {
protected:
    Win32File file;
    TempFolder folder{L"pendrel-exist"};

    void SetUp() override { ASSERT_FALSE(folder.Path().empty()); }
};

TEST_F(ExistFileTest, OnlyAnExistingFileThatIsNotAFolderCounts) {
    const fs::path plain = folder.Path() / "plain.txt";
    const fs::path hidden = folder.Path() / "hidden.txt";
    const fs::path japanese = folder.Path() / L"読んでね.txt";
    const fs::path japaneseFolder = folder.Path() / L"資料";
    ASSERT_TRUE(MakeFile(plain));
    ASSERT_TRUE(
        MakeFile(hidden, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
    ASSERT_TRUE(MakeFile(japanese));
    ASSERT_TRUE(fs::create_directory(japaneseFolder));
    // The attributes really are there, so the -1 below is not for a plain file.
    const DWORD attributes = GetFileAttributesW(hidden.c_str());
    ASSERT_EQ(attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN),
              static_cast<DWORD>(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));

    const struct {
        const char* name;
        std::string path;
        int16_t expected;
    } cases[] = {
        {"plain file", Utf8(plain), -1},
        {"read-only hidden system file", Utf8(hidden), -1},
        {"Japanese file name", Utf8(japanese), -1},
        {"folder", Utf8(folder.Path()), 0},
        {"folder with a trailing separator", Utf8(folder.Path()) + "\\", 0},
        {"Japanese folder", Utf8(japaneseFolder), 0},
        {"missing file", Utf8(folder.Path() / "missing.txt"), 0},
        {"missing folder on the path", Utf8(folder.Path() / "missing" / "plain.txt"), 0},
        {"empty", "", 0},
        // A separator after a file's name asks for a folder of that name: there is none.
        {"file with a trailing separator", Utf8(plain) + "\\", 0},
        // The attribute query takes no wildcards, even where one would match a file.
        {"wildcard", Utf8(folder.Path() / "*.txt"), 0},
        {"question mark", Utf8(folder.Path() / "plai?.txt"), 0},
        {"missing drive", Utf8(MissingDrive() + L"plain.txt"), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(file.F_ExistFile(c.path), c.expected) << c.path;
    }
}

// Wine's file system has no MAX_PATH limit, so a file deeper than that is found like any
// other; the whole path must reach the query, not a cut copy of it.
TEST_F(ExistFileTest, PathLongerThanMaxPathIsPassedWhole) {
    fs::path deep = folder.Path();
    while (deep.native().size() < MAX_PATH + 40) {
        deep /= std::wstring(40, L'長');
        ASSERT_TRUE(CreateDirectoryW(deep.c_str(), nullptr)) << GetLastError();
    }
    const fs::path target = deep / L"ファイル.txt";
    ASSERT_TRUE(MakeFile(target)) << GetLastError();
    ASSERT_GT(target.native().size(), static_cast<size_t>(MAX_PATH));

    EXPECT_EQ(file.F_ExistFile(Utf8(target)), -1);
    EXPECT_EQ(file.F_ExistFile(Utf8(deep)), 0) << "a folder";
    EXPECT_EQ(file.F_ExistFile(Utf8(deep / L"ファイル.tx")), 0) << "one character short";
}

// ---------------------------------------------------------------------------------------------

class DiskSpaceTest : public testing::Test {
protected:
    Win32File file;
    TempFolder folder{L"pendrel-disk"};

    void SetUp() override { ASSERT_FALSE(folder.Path().empty()); }
};

// Each selector gives the count the system reports, as ten-thousandths. Other programs write
// to the same disk, so the free counts are compared only when the system's own answer was
// the same before and after ours.
TEST_F(DiskSpaceTest, SelectorsGiveTheSystemsThreeCountsAsTenThousandths) {
    const fs::path japanese = folder.Path() / L"容量";
    ASSERT_TRUE(fs::create_directory(japanese));
    const fs::path paths[] = {folder.Path(), folder.Path().root_path(), japanese};
    for (const fs::path& path : paths) {
        SCOPED_TRACE(Utf8(path));
        bool compared = false;
        for (int attempt = 0; attempt < 20 && !compared; ++attempt) {
            ULARGE_INTEGER before[3]{};
            ASSERT_TRUE(GetDiskFreeSpaceExW(path.c_str(), &before[1], &before[0], &before[2]));
            Amount ours[3];
            for (int16_t sw = 0; sw < 3; ++sw) {
                ours[sw] = file.F_GetDiskFreeSpace2(Utf8(path), sw);
            }
            ULARGE_INTEGER after[3]{};
            ASSERT_TRUE(GetDiskFreeSpaceExW(path.c_str(), &after[1], &after[0], &after[2]));
            if (before[1].QuadPart != after[1].QuadPart ||
                before[2].QuadPart != after[2].QuadPart) {
                continue;
            }
            compared = true;
            ASSERT_GT(before[0].QuadPart, 0u);
            for (int16_t sw = 0; sw < 3; ++sw) {
                SCOPED_TRACE(testing::Message() << "Sw " << sw);
                EXPECT_EQ(ours[sw].tenThousandths,
                          static_cast<int64_t>(before[sw].QuadPart) * Amount::kScale);
            }
        }
        EXPECT_TRUE(compared) << "the free space never held still";
    }
}

TEST_F(DiskSpaceTest, FailedQueryGivesMinusOneAndAnUnknownSelectorZero) {
    const std::wstring missingDrive = MissingDrive();
    ASSERT_FALSE(missingDrive.empty()) << "every drive letter is mapped";
    const fs::path aFile = folder.Path() / "file.txt";
    ASSERT_TRUE(MakeFile(aFile));

    const struct {
        const char* name;
        std::string path;
        int16_t sw;
        Amount expected;
    } cases[] = {
        // The query fails before the selector is looked at.
        {"missing drive, Sw 0", Utf8(missingDrive), 0, Amount::Whole(-1)},
        {"missing drive, Sw 2", Utf8(missingDrive), 2, Amount::Whole(-1)},
        {"missing drive, Sw 3", Utf8(missingDrive), 3, Amount::Whole(-1)},
        {"missing folder", Utf8(folder.Path() / "missing"), 0, Amount::Whole(-1)},
        {"empty", "", 1, Amount::Whole(-1)},
        {"Sw 3", Utf8(folder.Path()), 3, Amount{}},
        {"Sw -1", Utf8(folder.Path()), -1, Amount{}},
        {"Sw 32767", Utf8(folder.Path()), 32767, Amount{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(file.F_GetDiskFreeSpace2(c.path, c.sw).tenThousandths, c.expected.tenThousandths);
    }
}

// ---------------------------------------------------------------------------------------------

// The visible top-level windows of other processes whose title is `title`.
struct WindowSearch {
    std::wstring title;
    std::vector<HWND> found;
};

BOOL CALLBACK CollectForeignWindow(HWND hwnd, LPARAM param) {
    auto* search = reinterpret_cast<WindowSearch*>(param);
    DWORD process = 0;
    GetWindowThreadProcessId(hwnd, &process);
    wchar_t text[256]{};
    GetWindowTextW(hwnd, text, 256);
    if (process != GetCurrentProcessId() && IsWindowVisible(hwnd) && search->title == text) {
        search->found.push_back(hwnd);
    }
    return TRUE;
}

std::vector<HWND> ForeignWindowsTitled(const std::wstring& title) {
    WindowSearch search{title, {}};
    EnumWindows(CollectForeignWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

class FindDialogTest : public testing::Test {
protected:
    Win32File file;
    TempFolder folder{L"pendrel-find"};

    void SetUp() override { ASSERT_FALSE(folder.Path().empty()); }
};

// Wine's shell knows no "find" verb for folders and does what it does by default with one:
// it opens its Explorer window on the folder, titled with the folder's name. That counts as
// the search window having opened.
TEST_F(FindDialogTest, FolderOpensAShellWindowAndGivesTheEmptyText) {
    const fs::path target = folder.Path() / L"検索フォルダ";
    ASSERT_TRUE(fs::create_directory(target));
    ASSERT_TRUE(ForeignWindowsTitled(target.filename()).empty());

    EXPECT_EQ(file.F_OpenFindDialog(nullptr, Utf8(target)), "");

    std::vector<HWND> opened;
    for (int wait = 0; wait < 200 && opened.empty(); ++wait) {
        Sleep(50);
        opened = ForeignWindowsTitled(target.filename());
    }
    ASSERT_EQ(opened.size(), 1u) << "no window on the folder appeared";
    // Closed again, and its process with it, so that nothing outlives the test.
    DWORD processId = 0;
    GetWindowThreadProcessId(opened[0], &processId);
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, processId);
    PostMessageW(opened[0], WM_CLOSE, 0, 0);
    if (process) {
        EXPECT_EQ(WaitForSingleObject(process, 10000), WAIT_OBJECT_0);
        CloseHandle(process);
    }
    EXPECT_FALSE(IsWindow(opened[0]));
}

// What the shell answers for what it cannot open, through the message table.
TEST_F(FindDialogTest, ShellFailuresGiveTheTablesMessages) {
    const std::string fileNotFound = "ファイルが見つかりません。";
    const struct {
        const char* name;
        std::string folder;
        std::string expected;
    } cases[] = {
        {"missing folder", Utf8(folder.Path() / L"ない"), fileNotFound},
        // Wine gives "file not found" (2) for a missing parent folder as well, not 3.
        {"missing parent", Utf8(folder.Path() / "missing" / "inner"), fileNotFound},
        {"missing drive", Utf8(MissingDrive() + L"folder"), fileNotFound},
        // Wine's shell answers 11 for an empty name: a code without a text of its own,
        // written with the leading blank of a non-negative number.
        {"empty", "", " 11その他のエラー"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(file.F_OpenFindDialog(nullptr, c.folder), c.expected);
    }
}

}  // namespace
}  // namespace pendrel
