// The Help menu through the form: which box, which icon, what reaches the shell.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/globals.h"
#include "form_fakes.h"

namespace pendrel {
namespace {

using Boxes = std::vector<std::pair<std::string, MessageKind>>;
using Paths = std::vector<std::string>;

// The fixture's two document folders (TestPaths).
constexpr const char* kBeside = "/opt/pendrel/bin/";
constexpr const char* kShared = "/opt/pendrel/share/doc/pendrel/";

class FormHelpTest : public testing::Test, protected FormFixture {
protected:
    void SetUp() override { form.Form_Load(); }
    FakeShell& shell() { return utilities.shell; }
};

TEST_F(FormHelpTest, EachDocumentOpensWhenPresentAndIsNamedWhenMissing) {
    const struct {
        int16_t index;
        const char* name;
        const char* missing;
    } rows[] = {
        {0, "Readme.txt", "リードミーファイルが見つかりません。"},
        {1, "Help.txt", "ヘルプファイルが見つかりません。"},
        {2, "History.txt", "更新履歴ファイルが見つかりません。"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.index);
        const std::string path = std::string(kBeside) + row.name;
        // Present: handed to the shell, which accepts it; no box.
        view.state.messages.clear();
        shell().opened.clear();
        shell().existFlags = {{path, -1}};
        form.mnuHelpHelp_Click(row.index);
        EXPECT_EQ(shell().opened, Paths{path});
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

// Each document is looked for on its own: beside the program first, then in the second
// folder, whatever the other documents do.
TEST_F(FormHelpTest, EachDocumentIsLookedForBesideTheProgramFirstThenInTheNextFolder) {
    const std::string besideHelp = std::string(kBeside) + "Help.txt";
    const std::string sharedHelp = std::string(kShared) + "Help.txt";
    const struct {
        const char* what;
        std::map<std::string, int16_t> flags;
        Paths opened;
    } cases[] = {
        {"beside the program only", {{besideHelp, -1}}, {besideHelp}},
        {"in the second folder only", {{sharedHelp, -1}}, {sharedHelp}},
        {"in both: the one beside the program", {{besideHelp, -1}, {sharedHelp, -1}}, {besideHelp}},
        {"a folder of its name beside the program, the file in the second folder",
         {{besideHelp, 0}, {sharedHelp, -1}},
         {sharedHelp}},
        // Another document beside the program says nothing about this one.
        {"only Readme.txt beside the program",
         {{std::string(kBeside) + "Readme.txt", -1}, {sharedHelp, -1}},
         {sharedHelp}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        shell().opened.clear();
        view.state.messages.clear();
        shell().existFlags = c.flags;
        form.mnuHelpHelp_Click(1);
        EXPECT_EQ(shell().opened, c.opened);
        EXPECT_EQ(view.state.messages, Boxes{});
    }
}

TEST_F(FormHelpTest, OnlyMinusOneCountsAsPresent) {
    shell().existFlags = {{std::string(kBeside) + "Help.txt", 1},
                          {std::string(kShared) + "Help.txt", 1}};
    form.mnuHelpHelp_Click(1);
    EXPECT_EQ(shell().opened, Paths{});
    EXPECT_EQ(view.state.messages,
              (Boxes{{"ヘルプファイルが見つかりません。", MessageKind::kPlain}}));
}

// A refusal is the answer: the copy in the next folder is not tried instead.
TEST_F(FormHelpTest, TheShellsRefusalIsShownWithTheInformationIcon) {
    const std::string beside = std::string(kBeside) + "History.txt";
    shell().existFlags = {{beside, -1}, {std::string(kShared) + "History.txt", -1}};
    shell().refusal = "関連付けが指定されていません！";
    form.mnuHelpHelp_Click(2);
    EXPECT_EQ(shell().opened, Paths{beside});
    EXPECT_EQ(view.state.messages,
              (Boxes{{"関連付けが指定されていません！", MessageKind::kInformation}}));
}

TEST_F(FormHelpTest, TheFourthItemShowsTheAboutDialogAndOthersDoNothing) {
    view.calls.clear();
    form.mnuHelpHelp_Click(3);
    EXPECT_EQ(view.calls, std::vector<std::string>{"about"});
    EXPECT_EQ(shell().opened, Paths{});
    // The dialog's links open through the form's own utility object, as the documents do.
    ASSERT_EQ(view.aboutLinkOpener, g_objFileExe.get());
    ASSERT_NE(view.aboutLinkOpener, nullptr);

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
