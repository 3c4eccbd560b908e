// The start and stop keys through the form: what is taken, when, and what a key does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "form_fakes.h"

namespace pendrel {
namespace {

constexpr uint8_t kShiftCtrl = kModifierShift | kModifierControl;
constexpr KeyChord kF1{kShiftCtrl, FunctionKey(1)};
constexpr KeyChord kF3{kShiftCtrl, FunctionKey(3)};
constexpr KeyChord kF7{kShiftCtrl, FunctionKey(7)};
constexpr KeyChord kEscape{kModifierNone, kEscapeKey};

using Calls = std::vector<std::string>;

class FormHotKeysTest : public testing::Test, protected FormFixture {
protected:
    void Store(std::string_view key, std::string_view value) {
        profile.files[TestPaths().iniPath]["Option"][std::string(key)] = value;
    }
    bool Running() const { return view.state.timer; }
};

TEST_F(FormHotKeysTest, StartUpTakesBothKeysWhichWorkAtOnce) {
    form.Form_Load();
    EXPECT_EQ(keys.start, kF1);
    EXPECT_EQ(keys.stop, kEscape);
    EXPECT_EQ(keys.target, &form);
    EXPECT_EQ(keys.calls, (Calls{"release", "grab"}));

    // Live from start-up: the keys work before anything was pressed.
    EXPECT_TRUE(keys.Press(kF1));
    EXPECT_TRUE(Running());
    EXPECT_TRUE(keys.Press(kEscape));
    EXPECT_FALSE(Running());
}

TEST_F(FormHotKeysTest, StopKeyThreeTakesShiftCtrlF7AndLeavesEscapeAlone) {
    Store("BUTTON_2", "3");
    form.Form_Load();
    keys.Press(kF1);
    EXPECT_FALSE(keys.Press(kEscape));
    EXPECT_TRUE(Running());
    EXPECT_TRUE(keys.Press(kF7));
    EXPECT_FALSE(Running());
}

TEST_F(FormHotKeysTest, ANewStartKeyTakesOverAtTheNextStart) {
    form.Form_Load();
    form.mnuSetC_Click(2);  // "Shift+Ctrl+F3", chosen while stopped
    EXPECT_FALSE(keys.Press(kF3)) << "not before the next Start";
    EXPECT_TRUE(keys.Press(kF1)) << "the old key still starts";
    EXPECT_TRUE(Running());

    form.mnuExeMouse_Click(1);
    EXPECT_FALSE(keys.Press(kF1));
    EXPECT_TRUE(keys.Press(kF3));
    EXPECT_TRUE(Running());
}

// Each grab comes after a release, also for a Start while running and a Start that its own
// key sets off: nothing stacks.
TEST_F(FormHotKeysTest, EveryStartReleasesBeforeItTakesTheKeysAgain) {
    form.Form_Load();
    for (int i = 0; i < 3; ++i) {
        keys.Press(kF1);
        form.cmdExeMous_Click(0);
    }
    EXPECT_TRUE(Running());
    EXPECT_EQ(keys.overlaps, 0);
    for (size_t i = 0; i < keys.calls.size(); ++i) {
        EXPECT_EQ(keys.calls[i], i % 2 == 0 ? "release" : "grab") << i;
    }
    EXPECT_EQ(keys.calls.size(), 14u) << "start-up, then two Starts a round";
    EXPECT_TRUE(keys.Press(kEscape));
    EXPECT_FALSE(Running());
}

TEST_F(FormHotKeysTest, AKeyHeldByAnotherProgramOnlyDisablesThatKey) {
    keys.taken.push_back(kF1);
    form.Form_Load();
    EXPECT_FALSE(keys.Press(kF1));
    form.cmdExeMous_Click(0);
    EXPECT_TRUE(Running());
    EXPECT_TRUE(keys.Press(kEscape));
    EXPECT_FALSE(Running());
    form.mnuExeMouse_Click(0);
    EXPECT_TRUE(Running());
    EXPECT_TRUE(view.state.messages.empty());
}

TEST_F(FormHotKeysTest, ListsWithoutAKeyTakeNoneButStillGrab) {
    Store("BUTTON_1", "-1");
    Store("BUTTON_2", "9");
    form.Form_Load();
    EXPECT_EQ(keys.start, std::nullopt);
    EXPECT_EQ(keys.stop, std::nullopt);
    EXPECT_EQ(keys.grabs, 1);
}

TEST_F(FormHotKeysTest, ShutdownDeletesTheIconReleasesTheKeysThenSaves) {
    form.Form_Load();
    keys.calls.clear();
    view.calls.clear();
    form.Form_Unload();
    EXPECT_EQ(view.calls, (Calls{"tray delete"}));
    EXPECT_EQ(keys.calls, (Calls{"release"}));
    EXPECT_EQ(keys.grabs, 0);
    EXPECT_EQ(profile.writes.size(), 4u);
    EXPECT_EQ(g_objFile, nullptr) << "the utility objects are released first";
    EXPECT_EQ(g_objFileExe, nullptr);
}

}  // namespace
}  // namespace pendrel
