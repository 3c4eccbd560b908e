// clsFile on what only Windows has: drive letters. The rest of its contract runs in
// file_contract_test.cpp.
#include "win/file_win.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "win/text_win.h"

namespace pendrel {
namespace {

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

// Nothing is found on a drive that is not there, and the disk query fails before the
// selector is looked at.
TEST(MissingDriveTest, NothingIsThereAndTheDiskQueryFails) {
    const std::wstring drive = MissingDrive();
    ASSERT_FALSE(drive.empty()) << "every drive letter is mapped";
    Win32File file;

    EXPECT_EQ(file.F_ExistFile(Narrow(drive + L"plain.txt")), 0);
    for (const int16_t sw : {int16_t{0}, int16_t{2}, int16_t{3}}) {
        SCOPED_TRACE(sw);
        EXPECT_EQ(file.F_GetDiskFreeSpace2(Narrow(drive), sw).tenThousandths,
                  Amount::Whole(-1).tenThousandths);
    }
    EXPECT_EQ(file.F_OpenFindDialog(nullptr, Narrow(drive + L"folder")),
              "ファイルが見つかりません。");
}

}  // namespace
}  // namespace pendrel
