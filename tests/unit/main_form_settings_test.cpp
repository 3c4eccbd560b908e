// The settings file and the Settings menu marks, through the form.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "core/globals.h"
#include "core/settings_file.h"
#include "form_fakes.h"

namespace pendrel {
namespace {

const std::string kIni = TestPaths().iniPath;

class FormSettingsTest : public testing::Test, protected FormFixture {
protected:
    void Store(std::string_view key, std::string_view value) {
        profile.files[kIni]["Option"][std::string(key)] = value;
    }
    std::vector<int16_t> Selection() const {
        std::vector<int16_t> selected;
        for (ListId list : kAllLists) {
            selected.push_back(view.ListIndex(list));
        }
        return selected;
    }
};

using Indexes = std::vector<int16_t>;

TEST_F(FormSettingsTest, WithoutAFileTheDefaultsAreSelectedMarkedAndSavedInOrder) {
    form.Form_Load();
    EXPECT_EQ(Selection(), (Indexes{0, 2, 0, 0}));
    EXPECT_EQ(view.Checked(ListId::kDirection), (Indexes{0}));
    EXPECT_EQ(view.Checked(ListId::kSpeed), (Indexes{2}));
    EXPECT_EQ(view.Checked(ListId::kStartKey), (Indexes{0}));
    EXPECT_EQ(view.Checked(ListId::kStopKey), (Indexes{0}));

    form.Form_Unload();
    using Write = std::tuple<std::string, std::string, std::string, std::string>;
    EXPECT_EQ(profile.writes, (std::vector<Write>{{kIni, "Option", "MOVE_1", "0"},
                                                  {kIni, "Option", "MOVE_2", "2"},
                                                  {kIni, "Option", "BUTTON_1", "0"},
                                                  {kIni, "Option", "BUTTON_2", "0"}}));
}

// Each row: the four stored values (absent when empty) and what the lists then select.
TEST_F(FormSettingsTest, StoredValuesSelectTheirItemsOrLeaveTheListAlone) {
    struct Row {
        const char* what;
        std::vector<const char*> values;  // MOVE_1, MOVE_2, BUTTON_1, BUTTON_2; nullptr: absent
        Indexes selected;
    };
    const Row rows[] = {
        {"all set", {"2", "4", "3", "4"}, {2, 4, 3, 4}},
        {"blanks around a value", {"1", " 3 ", "0", "0"}, {1, 3, 0, 0}},
        {"one key missing", {"1", nullptr, "2", "1"}, {1, 2, 2, 1}},
        {"not a number stays unselected", {"abc", "2", "0", "0"}, {-1, 2, 0, 0}},
        {"not an index of its list", {"3", "5", "4", "9"}, {-1, -1, -1, -1}},
        {"outside 16 bits", {"99999", "2", "0", "-40000"}, {-1, 2, 0, -1}},
        {"-1 selects nothing", {"-1", "-1", "0", "0"}, {-1, -1, 0, 0}},
        {"empty values", {"", "", "", ""}, {-1, -1, -1, -1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        FormFixture f;
        for (size_t i = 0; i < row.values.size(); ++i) {
            if (row.values[i]) {
                f.profile.files[kIni]["Option"][std::string(SettingKeys()[i].key)] = row.values[i];
            }
        }
        f.form.Form_Load();
        Indexes selected;
        for (ListId list : kAllLists) {
            selected.push_back(f.view.ListIndex(list));
            // The marks follow the lists, none for an unselected one.
            const int16_t index = f.view.ListIndex(list);
            EXPECT_EQ(f.view.Checked(list), index < 0 ? Indexes{} : Indexes{index});
        }
        EXPECT_EQ(selected, row.selected);
        EXPECT_TRUE(f.view.state.messages.empty()) << "bad settings are never reported";
    }
}

TEST_F(FormSettingsTest, AnUnreadableDirectionMakesTheNextStartMoveNoAxis) {
    Store("MOVE_1", "abc");
    form.Form_Load();
    form.mnuExeMouse_Click(0);
    EXPECT_EQ(form.Motion().intMoveMode, kNoSelection);
    desktop.pointer = {300, 300};
    form.Timer1_Timer();
    EXPECT_EQ(desktop.pointer, (Point{300, 300}));
}

TEST_F(FormSettingsTest, SavingWritesWhatTheListsShowNowIncludingNoSelection) {
    Store("MOVE_2", "9");  // speed stays unselected
    form.Form_Load();
    form.mnuSetA_Click(1);
    form.mnuSetD_Click(4);
    form.Form_Unload();
    EXPECT_EQ(profile.files[kIni]["Option"],
              (std::map<std::string, std::string>{
                  {"MOVE_1", "1"}, {"MOVE_2", "-1"}, {"BUTTON_1", "0"}, {"BUTTON_2", "4"}}));
}

TEST_F(FormSettingsTest, AFailingSaveIsSilent) {
    form.Form_Load();
    profile.writesFail = true;
    form.Form_Unload();
    EXPECT_EQ(profile.writes.size(), 4u) << "every key is still tried";
    EXPECT_TRUE(view.state.messages.empty());
}

// The four values land in the file together or not at all: one save around all of them,
// and the start-up reads outside any save.
TEST_F(FormSettingsTest, TheFourWritesAreOneSaveOfTheSettingsFile) {
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "failing writes" : "writes succeed");
        FormFixture f;
        f.profile.writesFail = fails;
        f.form.Form_Load();
        EXPECT_TRUE(f.profile.saves.empty());
        f.form.Form_Unload();
        EXPECT_EQ(f.profile.saves,
                  (std::vector<std::string>{"begin " + kIni, "write MOVE_1", "write MOVE_2",
                                            "write BUTTON_1", "write BUTTON_2", "end"}));
    }
}

class MenuMarksTest : public FormSettingsTest {
protected:
    void SetUp() override { form.Form_Load(); }
};

TEST_F(MenuMarksTest, PickingAMenuItemSelectsTheListItemAndMovesTheMark) {
    struct Row {
        void (frmMain::*click)(int16_t);
        ListId list;
        int16_t index;
    };
    const Row rows[] = {
        {&frmMain::mnuSetA_Click, ListId::kDirection, 2},
        {&frmMain::mnuSetB_Click, ListId::kSpeed, 3},  // "速い"
        {&frmMain::mnuSetB_Click, ListId::kSpeed, 0},
        {&frmMain::mnuSetC_Click, ListId::kStartKey, 3},
        {&frmMain::mnuSetD_Click, ListId::kStopKey, 4},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message()
                     << "list " << static_cast<int>(row.list) << " item " << row.index);
        (form.*row.click)(row.index);
        EXPECT_EQ(view.ListIndex(row.list), row.index);
        EXPECT_EQ(view.Checked(row.list), (Indexes{row.index}));
    }
    EXPECT_EQ(Selection(), (Indexes{2, 0, 3, 4}));
}

TEST_F(MenuMarksTest, PickingAListItemMovesTheMarkOfItsGroupOnly) {
    view.state.selection[ListId::kStopKey] = 3;  // the user picks "Shift+Ctrl+F7"
    form.cboButton_Click(1);
    EXPECT_EQ(view.Checked(ListId::kStopKey), (Indexes{3}));
    EXPECT_EQ(view.Checked(ListId::kStartKey), (Indexes{0}));

    view.state.selection[ListId::kDirection] = 1;
    form.cboMove_Click(0);
    EXPECT_EQ(view.Checked(ListId::kDirection), (Indexes{1}));
    EXPECT_EQ(view.Checked(ListId::kSpeed), (Indexes{2}));

    // A list left with no selection leaves its group without a mark.
    view.state.selection[ListId::kSpeed] = kNoSelection;
    form.cboMove_Click(1);
    EXPECT_EQ(view.Checked(ListId::kSpeed), Indexes{});
}

TEST_F(MenuMarksTest, AnItemOutsideItsGroupChangesNothing) {
    const ViewState before = view.state;
    form.mnuSetA_Click(3);
    form.mnuSetB_Click(-1);
    form.mnuSetD_Click(5);
    EXPECT_EQ(view.state, before);
}

}  // namespace
}  // namespace pendrel
