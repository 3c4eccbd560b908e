#include "core/main_form.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "core/globals.h"
#include "core/help_menu.h"
#include "form_fakes.h"

namespace pendrel {
namespace {

class MainFormTest : public testing::Test, protected FormFixture {
protected:
    void Select(int16_t direction, int16_t speed) {
        view.state.selection[ListId::kDirection] = direction;
        view.state.selection[ListId::kSpeed] = speed;
    }
};

TEST_F(MainFormTest, StartUpFillsTheListsAndLeavesTheProgramStopped) {
    desktop.workArea = Rect{-1280, 20, 1920, 1040};
    form.Form_Load();

    EXPECT_EQ(g_sAppPath, TestPaths().appPath);
    EXPECT_EQ(g_sIniPath, TestPaths().iniPath);
    EXPECT_EQ(utilities.made, 2);
    EXPECT_NE(g_objFile, nullptr);
    EXPECT_NE(g_objFileExe, nullptr);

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
    EXPECT_TRUE(view.ItemEnabled(MenuCommand::kExeMouse, 1));
    EXPECT_EQ(view.state.menuVisible[MenuRole::kTrayPopup], false);
    EXPECT_TRUE(view.state.messages.empty());
}

TEST_F(MainFormTest, FailedWorkAreaQueryIsReportedAndLeavesZeroEdges) {
    desktop.workArea = std::nullopt;
    form.Form_Load();

    ASSERT_EQ(view.state.messages.size(), 1u);
    EXPECT_EQ(view.state.messages[0].first, "SystemParametersInfo関数取得に失敗しました。");
    EXPECT_EQ(view.state.messages[0].second, MessageKind::kPlain);
    const MotionState& m = form.Motion();
    EXPECT_EQ(m.lngAreaLeft, 0);
    EXPECT_EQ(m.lngAreaRight, 0);
    EXPECT_EQ(m.lngAreaTop, 0);
    EXPECT_EQ(m.lngAreaBottom, 0);
    // Start-up carries on.
    EXPECT_EQ(view.state.items[ListId::kStopKey].size(), 5u);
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
        EXPECT_EQ(view.ItemEnabled(MenuCommand::kExeMouse, 0), !running);
        EXPECT_EQ(view.ItemEnabled(MenuCommand::kExeMouse, 1), running);
        EXPECT_EQ(view.MenuEnabled(MenuRole::kSettings), !running);
        EXPECT_TRUE(view.Enabled(ControlId::kCmdExit));
        // A control that lost the focus to run control hands it to the button that acts now.
        EXPECT_EQ(FallbackFocus([this](ControlId id) { return view.Enabled(id); }),
                  running ? ControlId::kCmdExeMous1 : ControlId::kCmdExeMous0);
    }
}

// With neither run button enabled the focus goes to the direction list, then to Exit.
TEST(FallbackFocusTest, TakesTheFirstEnabledControlOfItsOrder) {
    using Enabled = std::vector<ControlId>;
    const struct {
        Enabled enabled;
        std::optional<ControlId> focus;
    } cases[] = {
        {{ControlId::kCmdExeMous0, ControlId::kCmdExeMous1, ControlId::kCmdExit},
         ControlId::kCmdExeMous1},
        {{ControlId::kCboMove0, ControlId::kCmdExit}, ControlId::kCboMove0},
        {{ControlId::kCboMove1, ControlId::kCmdExit}, ControlId::kCmdExit},
        {{ControlId::kCboMove1, ControlId::kLblText0}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.enabled.size() << " enabled");
        EXPECT_EQ(FallbackFocus([&](ControlId id) {
                      return std::find(c.enabled.begin(), c.enabled.end(), id) != c.enabled.end();
                  }),
                  c.focus);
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

// A refused write leaves the pointer where it was; the next tick reads it there afresh.
TEST_F(MainFormTest, ATickWhoseWriteIsRefusedIsRepeatedFromTheSamePlace) {
    form.Form_Load();
    Select(kMoveHorizontal, 2);
    form.mnuExeMouse_Click(0);
    desktop.pointer = {400, 300};
    desktop.writesFail = true;
    form.Timer1_Timer();
    desktop.writesFail = false;
    form.Timer1_Timer();
    EXPECT_EQ(desktop.writes, (std::vector<Point>{{450, 300}, {450, 300}}));
    EXPECT_EQ(desktop.pointer, (Point{450, 300}));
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

// Every menu command number reaches its handler with its index; numbers between the
// arrays reach none.
TEST_F(MainFormTest, MenuCommandsReachTheirHandlers) {
    form.Form_Load();
    const auto number = [](MenuCommand base, int index = 0) { return CommandNumber(base, index); };

    form.MenuPicked(number(MenuCommand::kSetB, 4));
    EXPECT_EQ(view.ListIndex(ListId::kSpeed), 4);
    EXPECT_EQ(view.Checked(ListId::kSpeed), std::vector<int16_t>{4});
    form.MenuPicked(number(MenuCommand::kSetA, 2));
    form.MenuPicked(number(MenuCommand::kSetC, 3));
    form.MenuPicked(number(MenuCommand::kSetD, 1));
    EXPECT_EQ(view.ListIndex(ListId::kDirection), 2);
    EXPECT_EQ(view.ListIndex(ListId::kStartKey), 3);
    EXPECT_EQ(view.ListIndex(ListId::kStopKey), 1);

    form.MenuPicked(number(MenuCommand::kExeMouse, 0));
    EXPECT_TRUE(view.state.timer);
    EXPECT_EQ(form.Motion().intMoveStep, 90);
    form.MenuPicked(number(MenuCommand::kPopMouse, 1));
    EXPECT_FALSE(view.state.timer);
    form.MenuPicked(number(MenuCommand::kPopMouse, 0));
    EXPECT_TRUE(view.state.timer);
    form.MenuPicked(number(MenuCommand::kExeMouse, 1));
    EXPECT_FALSE(view.state.timer);

    view.calls.clear();
    form.MenuPicked(number(MenuCommand::kHelpHelp, 3));
    form.MenuPicked(number(MenuCommand::kFileTask));
    EXPECT_EQ(view.calls, (std::vector<std::string>{"about", "tray add", "hide"}));

    // Past the end of each array, the separators' number, and nothing at all.
    const ViewState before = view.state;
    for (const uint16_t stray :
         {number(MenuCommand::kSetA, 3), number(MenuCommand::kSetB, 5),
          number(MenuCommand::kSetC, 4), number(MenuCommand::kSetD, 5),
          number(MenuCommand::kExeMouse, 2), number(MenuCommand::kHelpHelp, 4),
          number(MenuCommand::kPopMouse, 2), number(MenuCommand::kSeparator), uint16_t{999}}) {
        SCOPED_TRACE(stray);
        form.MenuPicked(stray);
    }
    EXPECT_EQ(view.state, before);

    for (const MenuCommand exit : {MenuCommand::kFileExit, MenuCommand::kPopExit}) {
        view.state.unloaded = false;
        form.MenuPicked(number(exit));
        EXPECT_TRUE(view.state.unloaded);
    }
}

// Whatever a fixture's form has done so far, as far as the fakes can tell.
auto Trace(const FormFixture& f) {
    return std::make_tuple(f.view.state, f.view.calls, f.keys.calls, f.utilities.shell.opened);
}

// The menu table alone says which commands there are: each of its items reaches the handler
// of its group with its own index, and no number outside the table reaches any.
TEST(MenuPickedTest, EachItemOfTheTableReachesItsHandlerAndNoOtherNumberDoes) {
    std::vector<uint16_t> commands;
    for (const MenuLayout& menu : MainMenus()) {
        for (const MenuItemLayout& item : menu.items) {
            if (item.role == MenuItemRole::kSeparator) {
                continue;
            }
            const uint16_t command = item.Command();
            commands.push_back(command);
            const MenuCommand group = item.group;
            const int16_t index = item.index;
            SCOPED_TRACE(testing::Message() << item.caption << " (" << command << ")");

            FormFixture f;
            f.form.Form_Load();
            for (ListId list : kAllLists) {
                f.view.state.selection[list] = kNoSelection;
                f.form.ListPicked(list);
            }
            for (int16_t document = 0; const auto found = HelpDocumentFor(document); ++document) {
                const std::string path = TestPaths().appPath + "/" + std::string(found->fileName);
                f.utilities.shell.existFlags[path] = -1;
            }
            const bool running = index == 1;  // so that a Stop has something to stop
            if (running) {
                f.form.mnuExeMouse_Click(0);
            }
            f.view.calls.clear();

            f.form.MenuPicked(command);

            const auto calls = [&](const char* call) {
                return std::count(f.view.calls.begin(), f.view.calls.end(), call);
            };
            const auto marks = [&](ListId list) {
                EXPECT_EQ(f.view.ListIndex(list), index);
                EXPECT_EQ(f.view.Checked(list), std::vector<int16_t>{index});
            };
            switch (group) {
                case MenuCommand::kFileTask:
                    EXPECT_EQ(calls("tray add"), 1);
                    break;
                case MenuCommand::kFileExit:
                case MenuCommand::kPopExit:
                    EXPECT_TRUE(f.view.state.unloaded);
                    break;
                case MenuCommand::kSetA:
                    marks(ListId::kDirection);
                    break;
                case MenuCommand::kSetB:
                    marks(ListId::kSpeed);
                    break;
                case MenuCommand::kSetC:
                    marks(ListId::kStartKey);
                    break;
                case MenuCommand::kSetD:
                    marks(ListId::kStopKey);
                    break;
                case MenuCommand::kExeMouse:
                case MenuCommand::kPopMouse:
                    EXPECT_EQ(f.view.state.timer, !running);
                    break;
                case MenuCommand::kHelpHelp:
                    if (index == kHelpAboutItem) {
                        EXPECT_EQ(calls("about"), 1);
                    } else if (const auto document = HelpDocumentFor(index)) {
                        EXPECT_EQ(f.utilities.shell.opened,
                                  std::vector<std::string>{TestPaths().appPath + "/" +
                                                           std::string(document->fileName)});
                    } else {
                        ADD_FAILURE() << "a Help item without a document";
                    }
                    break;
                case MenuCommand::kSeparator:
                    ADD_FAILURE() << "an item outside every group";
                    break;
            }
        }
    }

    FormFixture f;
    f.form.Form_Load();
    auto before = Trace(f);
    std::vector<uint32_t> reached;
    for (uint32_t number = 0; number <= 0xFFFF; ++number) {
        if (std::find(commands.begin(), commands.end(), number) != commands.end()) {
            continue;
        }
        f.form.MenuPicked(static_cast<uint16_t>(number));
        if (auto after = Trace(f); after != before) {
            reached.push_back(number);
            before = std::move(after);
        }
    }
    EXPECT_EQ(reached, std::vector<uint32_t>{}) << "numbers outside the table that did something";
}

TEST_F(MainFormTest, ButtonsAndListPicksReachTheirHandlers) {
    form.Form_Load();
    form.ButtonClicked(ControlId::kCmdExeMous0);
    EXPECT_TRUE(view.state.timer);
    form.ButtonClicked(ControlId::kCmdExeMous1);
    EXPECT_FALSE(view.state.timer);
    for (const ControlId notAButton : {ControlId::kCboMove0, ControlId::kLblText2}) {
        form.ButtonClicked(notAButton);
    }
    EXPECT_FALSE(view.state.unloaded);
    form.ButtonClicked(ControlId::kCmdExit);
    EXPECT_TRUE(view.state.unloaded);

    // A user's pick in a list moves its own group's mark only.
    for (const ListId list : kAllLists) {
        SCOPED_TRACE(static_cast<int>(list));
        std::map<ListId, std::vector<int16_t>> before;
        for (const ListId other : kAllLists) {
            before[other] = view.Checked(other);
        }
        view.state.selection[list] = 1;
        form.ListPicked(list);
        EXPECT_EQ(view.Checked(list), std::vector<int16_t>{1});
        for (const ListId other : kAllLists) {
            if (other != list) {
                EXPECT_EQ(view.Checked(other), before[other]);
            }
        }
    }
}

}  // namespace
}  // namespace pendrel
