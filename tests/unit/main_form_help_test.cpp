// The Help menu through the form: which box, which icon, what reaches the shell.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "form_fakes.h"

namespace pendrel {
namespace {

using Boxes = std::vector<std::pair<std::string, int>>;
using Paths = std::vector<std::string>;

class FormHelpTest : public testing::Test, protected FormFixture {
protected:
    void SetUp() override { form.Form_Load(); }
    FakeShell& shell() { return utilities.shell; }
};

TEST_F(FormHelpTest, EachDocumentOpensWhenPresentAndIsNamedWhenMissing) {
    const struct {
        int16_t index;
        const char* path;
        const char* missing;
    } rows[] = {
        {0, R"(C:\Tools\Readme.txt)", "リードミーファイルが見つかりません。"},
        {1, R"(C:\Tools\Help.txt)", "ヘルプファイルが見つかりません。"},
        {2, R"(C:\Tools\History.txt)", "更新履歴ファイルが見つかりません。"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.index);
        // Present: handed to the shell, which accepts it; no box.
        view.state.messages.clear();
        shell().opened.clear();
        shell().existFlags = {{row.path, -1}};
        form.mnuHelpHelp_Click(row.index);
        EXPECT_EQ(shell().opened, Paths{row.path});
        EXPECT_EQ(view.state.messages, Boxes{});

        // Missing, or a folder of that name (the file test answers 0 for both): its own text,
        // no icon, and the shell is not asked.
        shell().opened.clear();
        shell().existFlags.clear();
        form.mnuHelpHelp_Click(row.index);
        EXPECT_EQ(shell().opened, Paths{});
        EXPECT_EQ(view.state.messages, (Boxes{{row.missing, 0}}));
    }
}

TEST_F(FormHelpTest, OnlyMinusOneCountsAsPresent) {
    shell().existFlags = {{R"(C:\Tools\Help.txt)", 1}};
    form.mnuHelpHelp_Click(1);
    EXPECT_EQ(shell().opened, Paths{});
    EXPECT_EQ(view.state.messages, (Boxes{{"ヘルプファイルが見つかりません。", 0}}));
}

TEST_F(FormHelpTest, TheShellsRefusalIsShownWithTheInformationIcon) {
    shell().existFlags = {{R"(C:\Tools\History.txt)", -1}};
    shell().refusal = "関連付けが指定されていません！";
    form.mnuHelpHelp_Click(2);
    EXPECT_EQ(shell().opened, Paths{R"(C:\Tools\History.txt)"});
    EXPECT_EQ(view.state.messages, (Boxes{{"関連付けが指定されていません！", 64}}));
}

TEST_F(FormHelpTest, TheFourthItemShowsTheAboutDialogAndOthersDoNothing) {
    view.calls.clear();
    form.mnuHelpHelp_Click(3);
    EXPECT_EQ(view.calls, std::vector<std::string>{"about"});
    EXPECT_EQ(shell().opened, Paths{});

    view.calls.clear();
    for (const int16_t index : {int16_t{4}, int16_t{-1}, int16_t{32767}}) {
        form.mnuHelpHelp_Click(index);
    }
    EXPECT_TRUE(view.calls.empty());
    EXPECT_TRUE(view.state.messages.empty());
    EXPECT_TRUE(shell().opened.empty());
}

TEST(FormHelpAtADriveRoot, TheDocumentPathHasOneBackslash) {
    FakeView view;
    FakeDesktop desktop;
    FakeProfile profile;
    FakeHotKeys hotKeys;
    FakeUtilities utilities;
    frmMain form{view, FormServices{desktop, profile, hotKeys, utilities}, R"(D:\pendrel.exe)"};
    form.Form_Load();
    utilities.shell.existFlags = {{R"(D:\Readme.txt)", -1}};
    form.mnuHelpHelp_Click(0);
    EXPECT_EQ(utilities.shell.opened, Paths{R"(D:\Readme.txt)"});
}

}  // namespace
}  // namespace pendrel
