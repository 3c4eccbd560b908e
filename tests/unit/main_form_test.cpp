#include "app/main_form.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/globals.h"
#include "hotkeys/work_area.h"

namespace pendrel {
namespace {

// Everything the form can set on its window, so that states can be compared whole.
struct ViewState {
    std::map<ListId, std::vector<std::string>> items;
    std::map<ControlId, bool> enabled;
    std::map<MenuId, bool> menuEnabled;
    std::map<MenuId, bool> menuVisible;
    bool timer = false;
    bool unloaded = false;
    std::vector<std::pair<std::string, int>> messages;
    bool operator==(const ViewState&) const = default;
};

class FakeView final : public MainView {
public:
    ViewState state;
    std::map<ListId, int16_t> selection;

    void AddItem(ListId list, std::string_view item) override {
        state.items[list].emplace_back(item);
    }
    int16_t ListIndex(ListId list) const override {
        const auto it = selection.find(list);
        return it == selection.end() ? kNoSelection : it->second;
    }
    void SetEnabled(ControlId control, bool enabled) override { state.enabled[control] = enabled; }
    void SetMenuEnabled(MenuId menu, bool enabled) override { state.menuEnabled[menu] = enabled; }
    void SetMenuVisible(MenuId menu, bool visible) override { state.menuVisible[menu] = visible; }
    void SetTimerEnabled(bool enabled) override { state.timer = enabled; }
    bool TimerEnabled() const override { return state.timer; }
    void Unload() override { state.unloaded = true; }
    void MsgBox(std::string_view text, int style) override {
        state.messages.emplace_back(text, style);
    }

    // Controls and menus start enabled and visible, as on a new window.
    bool Enabled(ControlId id) const {
        const auto it = state.enabled.find(id);
        return it == state.enabled.end() || it->second;
    }
    bool MenuEnabled(MenuId id) const {
        const auto it = state.menuEnabled.find(id);
        return it == state.menuEnabled.end() || it->second;
    }
};

class FakeDesktop final : public Desktop {
public:
    int32_t workAreaResult = 1;
    Rect workArea{0, 0, 800, 560};
    bool readFails = false;
    Point pointer{100, 100};
    std::vector<Point> writes;

    int32_t QueryWorkArea(Rect& area) override {
        area = workArea;
        return workAreaResult;
    }
    void GetCursorPos(Point& p) override {
        if (!readFails) {
            p = pointer;
        }
    }
    void SetCursorPos(Point p) override {
        pointer = p;
        writes.push_back(p);
    }
};

class MainFormTest : public testing::Test {
protected:
    FakeView view;
    FakeDesktop desktop;
    frmMain form{view, desktop, R"(C:\Tools\pendrel.exe)"};

    void Select(int16_t direction, int16_t speed) {
        view.selection[ListId::kDirection] = direction;
        view.selection[ListId::kSpeed] = speed;
    }
};

TEST_F(MainFormTest, StartUpFillsTheListsAndLeavesTheProgramStopped) {
    desktop.workArea = {-1280, 20, 1920, 1040};
    form.Form_Load();

    EXPECT_EQ(g_sAppPath, R"(C:\Tools\)");
    EXPECT_EQ(g_sIniPath, R"(C:\Tools\Pendrel.ini)");

    const MotionState& m = form.Motion();
    EXPECT_EQ(m.lngAreaLeft, -1280);
    EXPECT_EQ(m.lngAreaTop, 20);
    EXPECT_EQ(m.lngAreaRight, 1920);
    EXPECT_EQ(m.lngAreaBottom, 1040);
    EXPECT_EQ(m.blnMoveRight, -1);
    EXPECT_EQ(m.blnMoveDown, -1);
    EXPECT_EQ(m.intMoveMode, 0);
    EXPECT_EQ(m.intMoveStep, 0);

    EXPECT_EQ(view.state.items[ListId::kDirection],
              (std::vector<std::string>{"上下左右に移動", "上下にのみ移動", "左右にのみ移動"}));
    EXPECT_EQ(view.state.items[ListId::kSpeed],
              (std::vector<std::string>{"すごく遅い", "遅い", "普通", "速い", "すごく速い"}));
    EXPECT_EQ(view.state.items[ListId::kStartKey].size(), 4u);
    EXPECT_EQ(view.state.items[ListId::kStopKey].front(), "ESC キー");

    EXPECT_FALSE(view.state.timer);
    EXPECT_TRUE(view.Enabled(ControlId::kCmdExeMous0));
    EXPECT_FALSE(view.Enabled(ControlId::kCmdExeMous1));
    // Start-up disables the Stop button only; its menu item follows at the first Start/Stop.
    EXPECT_TRUE(view.MenuEnabled(MenuId::kExeStop));
    EXPECT_EQ(view.state.menuVisible[MenuId::kPop], false);
    EXPECT_TRUE(view.state.messages.empty());
}

TEST_F(MainFormTest, FailedWorkAreaQueryIsReportedAndLeavesZeroEdges) {
    desktop.workAreaResult = 0;
    desktop.workArea = {10, 20, 30, 40};  // whatever the failed call left behind is not used
    form.Form_Load();

    ASSERT_EQ(view.state.messages.size(), 1u);
    EXPECT_EQ(view.state.messages[0].first, "SystemParametersInfo関数取得に失敗しました。");
    EXPECT_EQ(view.state.messages[0].second, 0);  // OK button, no icon
    const MotionState& m = form.Motion();
    EXPECT_EQ(m.lngAreaLeft, 0);
    EXPECT_EQ(m.lngAreaRight, 0);
    EXPECT_EQ(m.lngAreaTop, 0);
    EXPECT_EQ(m.lngAreaBottom, 0);
    // Start-up carries on.
    EXPECT_EQ(view.state.items[ListId::kStopKey].size(), 5u);
}

TEST_F(MainFormTest, OnlyASuccessOfExactlyOneCountsForTheWorkArea) {
    desktop.workAreaResult = 2;
    form.Form_Load();
    EXPECT_EQ(view.state.messages.size(), 1u);
    EXPECT_EQ(form.Motion().lngAreaRight, 0);
}

// What Stopped and Running each show, checked after every step of a sequence that
// repeats Start and Stop.
TEST_F(MainFormTest, RunStateTableHoldsThroughRepeatedStartsAndStops) {
    form.Form_Load();
    Select(0, 2);
    const int16_t steps[] = {0, 0, 1, 1, 0, 1};
    for (const int16_t step : steps) {
        SCOPED_TRACE(testing::Message() << "after mnuExeMouse(" << step << ")");
        form.mnuExeMouse_Click(step);
        const bool running = step == 0;
        EXPECT_EQ(view.state.timer, running);
        for (ListId list : kAllLists) {
            EXPECT_EQ(view.Enabled(ListControl(list)), !running);
        }
        EXPECT_EQ(view.Enabled(ControlId::kCmdExeMous0), !running);
        EXPECT_EQ(view.Enabled(ControlId::kCmdExeMous1), running);
        EXPECT_EQ(view.MenuEnabled(MenuId::kExeStart), !running);
        EXPECT_EQ(view.MenuEnabled(MenuId::kExeStop), running);
        EXPECT_EQ(view.MenuEnabled(MenuId::kSet), !running);
        EXPECT_TRUE(view.Enabled(ControlId::kCmdExit));
    }
}

TEST_F(MainFormTest, EveryWayInEndsInTheSameHandler) {
    form.Form_Load();
    Select(0, 2);
    form.cmdExeMous_Click(0);
    EXPECT_TRUE(view.state.timer);
    form.S_HotKey(1);
    EXPECT_FALSE(view.state.timer);
    form.S_HotKey(0);
    EXPECT_TRUE(view.state.timer);
    form.cmdExeMous_Click(1);
    EXPECT_FALSE(view.state.timer);
}

TEST_F(MainFormTest, OtherIndexesChangeNothing) {
    form.Form_Load();
    Select(2, 2);
    const ViewState before = view.state;
    for (const int16_t index : {int16_t{-1}, int16_t{2}, int16_t{32767}}) {
        form.mnuExeMouse_Click(index);
        form.S_HotKey(index);
    }
    EXPECT_EQ(view.state, before);
    EXPECT_EQ(form.Motion().intMoveStep, 0);
}

TEST_F(MainFormTest, StartCopiesDirectionAndSpeedFromTheLists) {
    form.Form_Load();
    Select(kMoveHorizontal, 2);  // "左右にのみ移動", "普通"
    form.mnuExeMouse_Click(0);
    EXPECT_EQ(form.Motion().intMoveMode, 2);
    EXPECT_EQ(form.Motion().intMoveStep, 50);

    form.mnuExeMouse_Click(1);
    Select(kNoSelection, kNoSelection);
    form.mnuExeMouse_Click(0);
    EXPECT_EQ(form.Motion().intMoveMode, -1);
    EXPECT_EQ(form.Motion().intMoveStep, 50) << "an unknown speed keeps the previous step";
}

TEST_F(MainFormTest, WithoutAnySpeedTheStepStaysZeroAndThePointerStays) {
    form.Form_Load();
    Select(kMoveBoth, kNoSelection);
    form.mnuExeMouse_Click(0);
    desktop.pointer = {400, 300};
    form.Timer1_Timer();
    EXPECT_EQ(desktop.writes, (std::vector<Point>{{400, 300}}));
}

TEST_F(MainFormTest, EachTickMovesTheRealPointerOneStep) {
    form.Form_Load();
    Select(kMoveHorizontal, 2);
    form.mnuExeMouse_Click(0);
    desktop.pointer = {700, 200};
    for (int i = 0; i < 4; ++i) {
        form.Timer1_Timer();
    }
    // 750, 800 (on the edge), then back.
    EXPECT_EQ(desktop.writes, (std::vector<Point>{{750, 200}, {800, 200}, {750, 200}, {700, 200}}));
}

TEST_F(MainFormTest, ATickWhoseReadFailsWorksFromTheOrigin) {
    form.Form_Load();
    Select(kMoveBoth, 2);
    form.mnuExeMouse_Click(0);
    desktop.readFails = true;
    desktop.pointer = {400, 300};
    form.Timer1_Timer();
    EXPECT_EQ(desktop.writes, (std::vector<Point>{{50, 50}}));
}

TEST_F(MainFormTest, DirectionSurvivesStopAndStart) {
    form.Form_Load();
    Select(kMoveHorizontal, 2);
    form.mnuExeMouse_Click(0);
    desktop.pointer = {790, 200};
    form.Timer1_Timer();  // bounces: now moving left
    form.mnuExeMouse_Click(1);
    form.mnuExeMouse_Click(0);
    form.Timer1_Timer();
    EXPECT_EQ(desktop.writes, (std::vector<Point>{{740, 200}, {690, 200}}));
    EXPECT_EQ(form.Motion().blnMoveRight, 0);
}

TEST_F(MainFormTest, ExitCommandsUnloadTheWindow) {
    for (auto exit :
         {&frmMain::cmdExit_Click, &frmMain::mnuFileExit_Click, &frmMain::mnuPopExit_Click}) {
        view.state.unloaded = false;
        (form.*exit)();
        EXPECT_TRUE(view.state.unloaded);
    }
}

}  // namespace
}  // namespace pendrel
