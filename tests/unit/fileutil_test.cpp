// The utility classes' pure parts: message tables, dialog set-up and amounts.
#include <gtest/gtest.h>

#include <string>

#include "core/amount.h"
#include "core/file_dialog.h"
#include "core/shell_texts.h"

namespace pendrel {
namespace {

TEST(ShellErrorText, EveryCodeHasItsTextAndSuccessNone) {
    const struct {
        int32_t code;
        std::string_view text;
    } rows[] = {
        {33, ""},
        {42, ""},
        {INT32_MAX, ""},
        {32, "指定したDLLファイルが見つかりません！"},
        {31, "関連付けが指定されていません！"},
        {30, "他のDDEプロセスが通信中でDDE通信が完了出来ません！"},
        {29, "DDE通信が失敗！"},
        {28, "DDE通信でタイムアウトが発生！"},
        {27, "関連付けが不完全です！"},
        {26, "共有違反が発生！"},
        {11, "不正な形式の実行ファイルです！"},
        {8, "処理を完了するのに十分なメモリがありません！"},
        {5, "アクセスは拒否されました！"},
        {3, "パスが見つかりません！"},
        {2, "ファイルが見つかりません！"},
        {0, "メモリまたはリソースが足りません！"},
        {1, "原因不明のエラー！"},
        {4, "原因不明のエラー！"},
        {12, "原因不明のエラー！"},
        {25, "原因不明のエラー！"},
        {-1, "原因不明のエラー！"},
        {INT32_MIN, "原因不明のエラー！"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.code);
        EXPECT_EQ(ShellErrorText(row.code), row.text);
    }
}

TEST(FindDialogText, KnownCodesHaveTextsOthersTheirNumberWithTheClassicSign) {
    EXPECT_EQ(FindDialogText(33), "");
    EXPECT_EQ(FindDialogText(42), "");
    EXPECT_EQ(FindDialogText(0), "メモリ不足です。");
    EXPECT_EQ(FindDialogText(2), "ファイルが見つかりません。");
    EXPECT_EQ(FindDialogText(3), "ファイルのパスが見つかりません。");
    EXPECT_EQ(FindDialogText(31), " 31その他のエラー");
    EXPECT_EQ(FindDialogText(5), " 5その他のエラー");
    EXPECT_EQ(FindDialogText(32), " 32その他のエラー");
    EXPECT_EQ(FindDialogText(-1), "-1その他のエラー");
    EXPECT_EQ(FindDialogText(INT32_MIN), "-2147483648その他のエラー");
}

TEST(ErrorText, NumberAloneOnTheFirstLineThenTheDescription) {
    EXPECT_EQ(ErrorText(-2147024894, "ファイルが見つかりません。"),
              "-2147024894\r\nファイルが見つかりません。");
    EXPECT_EQ(ErrorText(5, ""), "5\r\n");
}

TEST(ChooseFileDialog, FlagsBuffersAndResultFollowBothFlags) {
    const struct {
        int16_t open;
        int16_t sum;
        bool defExt;
        FileDialogSetup setup;
    } rows[] = {
        // Open of one file.
        {-1, 0, false, {true, 530436, 256, false, false}},
        // Open of several: the larger buffer, returned whole.
        {-1, -1, false, {true, 530948, 1024, false, true}},
        // Neither 0 nor -1: the larger buffer, but one file, cut.
        {-1, 1, false, {true, 530436, 1024, false, false}},
        // The Open dialog takes no default extension.
        {-1, 0, true, {true, 530436, 256, false, false}},
        // Save: any bOpenFlg but -1; the extension only when there is one.
        {0, 0, false, {false, 530438, 256, false, false}},
        {0, 0, true, {false, 530438, 256, true, false}},
        {1, -1, true, {false, 530438, 1024, true, false}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.open << "/" << row.sum << "/" << row.defExt);
        EXPECT_EQ(ChooseFileDialog(row.open, row.sum, row.defExt), row.setup);
    }
}

TEST(FileDialogResult, OneFileIsCutAndTrimmedSeveralComeBackWhole) {
    const FileDialogSetup one = ChooseFileDialog(-1, 0, false);
    const FileDialogSetup several = ChooseFileDialog(-1, -1, false);

    std::string buffer = R"(  C:\docs\a b.txt )";
    buffer.resize(256, '\0');
    EXPECT_EQ(FileDialogResult(buffer, one), R"(C:\docs\a b.txt)");
    EXPECT_EQ(FileDialogResult(std::string(256, '\0'), one), "");

    std::string list =
        std::string(R"(C:\docs)") + '\0' + "a.txt" + '\0' + "b.txt" + '\0' + "c.txt" + '\0' + '\0';
    list.resize(1024, '\0');
    EXPECT_EQ(FileDialogResult(list, several), list);
    EXPECT_EQ(FileDialogResult(list, one), R"(C:\docs)");
}

TEST(Amount, CountsBecomeTenThousandthsUpToTheLargestWholeNumber) {
    EXPECT_EQ(AmountFromCount(0), Amount{0});
    EXPECT_EQ(AmountFromCount(1), Amount{10'000});
    EXPECT_EQ(AmountFromCount(922'337'203'685'477), Amount{9'223'372'036'854'770'000});
    EXPECT_EQ(AmountFromCount(922'337'203'685'478), std::nullopt);
    EXPECT_EQ(AmountFromCount(UINT64_MAX), std::nullopt);
}

TEST(DiskSpaceAmount, TheSelectorPicksACountAndFailuresHaveTheirOwnValues) {
    const DiskCounts counts{100, 300, 200};  // free to caller, total, total free
    EXPECT_EQ(DiskSpaceAmount(true, counts, 0), Amount::Whole(300));
    EXPECT_EQ(DiskSpaceAmount(true, counts, 1), Amount::Whole(100));
    EXPECT_EQ(DiskSpaceAmount(true, counts, 2), Amount::Whole(200));
    for (const int16_t outside : {int16_t{3}, int16_t{-1}, int16_t{32767}}) {
        EXPECT_EQ(DiskSpaceAmount(true, counts, outside), Amount{0}) << outside;
    }
    // A failed query is -1 whatever the selector, before the selector is looked at.
    EXPECT_EQ(DiskSpaceAmount(false, counts, 3), Amount::Whole(-1));
    EXPECT_EQ(DiskSpaceAmount(false, counts, 0), Amount::Whole(-1));
    // A count too large to hold gives 0.
    const DiskCounts huge{UINT64_MAX, 922'337'203'685'478, 922'337'203'685'477};
    EXPECT_EQ(DiskSpaceAmount(true, huge, 0), Amount{0});
    EXPECT_EQ(DiskSpaceAmount(true, huge, 1), Amount{0});
    EXPECT_EQ(DiskSpaceAmount(true, huge, 2), Amount::Whole(922'337'203'685'477));
}

}  // namespace
}  // namespace pendrel
