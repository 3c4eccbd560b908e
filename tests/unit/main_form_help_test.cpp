// The Help menu through the form: which box, which icon, what reaches the shell.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "form_fakes.h"

namespace pendrel {
namespace {

using Boxes = std::vector<std::pair<std::string, MessageKind>>;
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
        {0, "/opt/pendrel/doc/Readme.txt", "リードミーファイルが見つかりません。"},
        {1, "/opt/pendrel/doc/Help.txt", "ヘルプファイルが見つかりません。"},
        {2, "/opt/pendrel/doc/History.txt", "更新履歴ファイルが見つかりません。"},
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
        EXPECT_EQ(view.state.messages, (Boxes{{row.missing, MessageKind::kPlain}}));
    }
}

TEST_F(FormHelpTest, OnlyMinusOneCountsAsPresent) {
    shell().existFlags = {{"/opt/pendrel/doc/Help.txt", 1}};
    form.mnuHelpHelp_Click(1);
    EXPECT_EQ(shell().opened, Paths{});
    EXPECT_EQ(view.state.messages,
              (Boxes{{"ヘルプファイルが見つかりません。", MessageKind::kPlain}}));
}

TEST_F(FormHelpTest, TheShellsRefusalIsShownWithTheInformationIcon) {
    shell().existFlags = {{"/opt/pendrel/doc/History.txt", -1}};
    shell().refusal = "関連付けが指定されていません！";
    form.mnuHelpHelp_Click(2);
    EXPECT_EQ(shell().opened, Paths{"/opt/pendrel/doc/History.txt"});
    EXPECT_EQ(view.state.messages,
              (Boxes{{"関連付けが指定されていません！", MessageKind::kInformation}}));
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

}  // namespace
}  // namespace pendrel
