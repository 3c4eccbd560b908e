// The start and stop hotkeys through the form: registration, release and what a key does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/globals.h"
#include "form_fakes.h"

namespace pendrel {
namespace {

constexpr uint32_t kShiftCtrl = 0x0004 | 0x0002;
constexpr HotKey kF1{kShiftCtrl, 0x70};
constexpr HotKey kF3{kShiftCtrl, 0x72};
constexpr HotKey kF7{kShiftCtrl, 0x76};
constexpr HotKey kEscape{0, 0x1B};

class FormHotKeysTest : public testing::Test, protected FormFixture {
protected:
    void Store(std::string_view key, std::string_view value) {
        profile.files[R"(C:\Tools\Pendrel.ini)"]["Option"][std::string(key)] = value;
    }
    bool Running() const { return view.state.timer; }
};

TEST_F(FormHotKeysTest, StartUpRegistersBothKeysUnderTheirAtomsAndHooksTheWindowOnce) {
    form.Form_Load();
    ASSERT_EQ(hotKeys.registered.size(), 2u);
    EXPECT_EQ(hotKeys.registered.at(g_intHotKeyStart), kF1);
    EXPECT_EQ(hotKeys.registered.at(g_intHotKeyStop), kEscape);
    EXPECT_LT(g_intHotKeyStart, 0) << "string atoms are negative as 16-bit numbers";
    EXPECT_EQ(hotKeys.atoms.at(g_intHotKeyStart), "HOTKEY1");
    EXPECT_EQ(hotKeys.atoms.at(g_intHotKeyStop), "HOTKEY2");
    EXPECT_EQ(hotKeys.hookDepth, 1);
    EXPECT_EQ(hotKeys.hooked, &form);

    // Live from start-up: the keys work before anything was pressed.
    EXPECT_TRUE(hotKeys.Press(kF1));
    EXPECT_TRUE(Running());
    EXPECT_TRUE(hotKeys.Press(kEscape));
    EXPECT_FALSE(Running());
}

TEST_F(FormHotKeysTest, StopKeyThreeTakesShiftCtrlF7AndLeavesEscapeAlone) {
    Store("BUTTON_2", "3");
    form.Form_Load();
    hotKeys.Press(kF1);
    EXPECT_FALSE(hotKeys.Press(kEscape));
    EXPECT_TRUE(Running());
    EXPECT_TRUE(hotKeys.Press(kF7));
    EXPECT_FALSE(Running());
}

TEST_F(FormHotKeysTest, ANewStartKeyTakesOverAtTheNextStart) {
    form.Form_Load();
    form.mnuSetC_Click(2);  // "Shift+Ctrl+F3", chosen while stopped
    EXPECT_FALSE(hotKeys.Press(kF3)) << "not before the next Start";
    EXPECT_TRUE(hotKeys.Press(kF1)) << "the old key still starts";
    EXPECT_TRUE(Running());

    form.mnuExeMouse_Click(1);
    EXPECT_FALSE(hotKeys.Press(kF1));
    EXPECT_TRUE(hotKeys.Press(kF3));
    EXPECT_TRUE(Running());
}

TEST_F(FormHotKeysTest, RepeatedStartsReRegisterWithoutLeakingAtomsOrStackingTheHook) {
    form.Form_Load();
    for (int i = 0; i < 3; ++i) {
        hotKeys.Press(kF1);  // also a Start while running
        form.cmdExeMous_Click(0);
    }
    EXPECT_TRUE(Running());
    EXPECT_EQ(hotKeys.atoms.size(), 2u);
    EXPECT_EQ(hotKeys.registered.size(), 2u);
    EXPECT_EQ(hotKeys.hookDepth, 1);
    EXPECT_TRUE(hotKeys.Press(kEscape));
}

TEST_F(FormHotKeysTest, AKeyHeldByAnotherProgramOnlyDisablesThatKey) {
    hotKeys.taken.push_back({kF1.modifiers, kF1.virtualKey});
    form.Form_Load();
    EXPECT_FALSE(hotKeys.Press(kF1));
    form.cmdExeMous_Click(0);
    EXPECT_TRUE(Running());
    EXPECT_TRUE(hotKeys.Press(kEscape));
    EXPECT_FALSE(Running());
    form.mnuExeMouse_Click(0);
    EXPECT_TRUE(Running());
    EXPECT_TRUE(view.state.messages.empty());
}

TEST_F(FormHotKeysTest, ListsWithoutAKeyRegisterNothingButStillHook) {
    Store("BUTTON_1", "-1");
    Store("BUTTON_2", "9");
    form.Form_Load();
    EXPECT_TRUE(hotKeys.registered.empty());
    EXPECT_EQ(hotKeys.hookDepth, 1);
}

TEST_F(FormHotKeysTest, ShutdownDeletesTheIconReleasesEverythingThenSaves) {
    form.Form_Load();
    hotKeys.calls.clear();
    view.calls.clear();
    form.Form_Unload();
    EXPECT_EQ(view.calls, (std::vector<std::string>{"tray delete"}));
    EXPECT_EQ(hotKeys.calls,
              (std::vector<std::string>{"unregister", "unregister", "delete", "delete", "unhook"}));
    EXPECT_TRUE(hotKeys.registered.empty());
    EXPECT_TRUE(hotKeys.atoms.empty());
    EXPECT_EQ(hotKeys.hookDepth, 0);
    EXPECT_EQ(profile.writes.size(), 4u);
    EXPECT_EQ(g_objFile, nullptr) << "the utility objects are released first";
    EXPECT_EQ(g_objFileExe, nullptr);
}

TEST_F(FormHotKeysTest, EachRegistrationReleasesTheOldOneFirst) {
    form.Form_Load();
    hotKeys.calls.clear();
    form.mnuExeMouse_Click(0);
    EXPECT_EQ(hotKeys.calls, (std::vector<std::string>{
                                 "unregister", "unregister", "delete", "delete", "unhook",
                                 "add HOTKEY1", "add HOTKEY2", "register", "register", "hook"}));
}

}  // namespace
}  // namespace pendrel
