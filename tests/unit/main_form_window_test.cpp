// The window's life through the form: how it opens and ends, where the focus goes after run
// control, how it comes back to the front, and its boxes' title.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/globals.h"
#include "core/hotkeys.h"
#include "form_fakes.h"

namespace pendrel {
namespace {

using Calls = std::vector<std::string>;

class FormWindowTest : public testing::Test, protected FormFixture {};

// Placed before anything of it can be seen, shown last with everything in it: nobody sees an
// empty window or the window jump, and a box start-up shows stands where the window opens.
TEST_F(FormWindowTest, OpenLaysOutAndCentresThenLoadsFocusesAndShows) {
    view.dpi = 144;
    view.screen = {-1280, 0, 0, 1024};
    view.frame = {0, 0, 600, 215};
    desktop.workArea = std::nullopt;  // start-up shows a box
    form.Open();

    EXPECT_EQ(view.calls, (Calls{"place", "move -940,404", "show at start"}));
    EXPECT_EQ(view.placed.clientWidth, 567);
    EXPECT_EQ(view.placed.clientHeight, 152);
    EXPECT_TRUE(view.atPlace.items.empty()) << "laid out before Form_Load";
    ASSERT_EQ(view.framesAtBoxes.size(), 1u);
    EXPECT_EQ(view.framesAtBoxes[0], (Rect{-940, 404, -340, 619})) << "the box over its place";

    const ViewState& shown = view.atShow;
    EXPECT_EQ(shown.focus, ControlId::kCboMove0);
    EXPECT_EQ(shown.items.size(), 4u);
    EXPECT_EQ(shown.selection.size(), 4u) << "the settings were loaded";
    EXPECT_EQ(shown.menuVisible.at(MenuRole::kTrayPopup), false);
    EXPECT_EQ(shown.messages.size(), 1u);
}

// The form's twips at a DPI, rounded to nearest: 15 twips a pixel at 96 DPI, 10 at 144.
TEST(MainPixelsTest, TwipsBecomePixelsForEachDpi) {
    const struct {
        int dpi;
        int32_t width, height;
        PixelRect direction, exit;
    } cases[] = {
        {96, 378, 101, {104, 4, 125, 20}, {236, 72, 137, 25}},
        {120, 473, 126, {130, 5, 156, 25}, {295, 90, 171, 31}},
        {144, 567, 152, {156, 6, 188, 30}, {354, 108, 206, 38}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dpi);
        const MainWindowPixels pixels = MainPixelsAt(c.dpi);
        EXPECT_EQ(pixels.clientWidth, c.width);
        EXPECT_EQ(pixels.clientHeight, c.height);
        EXPECT_EQ(pixels.Of(ControlId::kCboMove0), c.direction);
        EXPECT_EQ(pixels.Of(ControlId::kCmdExit), c.exit);
    }
}

TEST(CentredOnTest, TheMainWindowsCentreIsTheScreensOnAnyMonitor) {
    const struct {
        Rect screen;
        int32_t width, height;
        Point at;
    } cases[] = {
        {{0, 0, 1024, 768}, 400, 140, {312, 314}},
        {{-1920, -200, 0, 880}, 401, 141, {-1161, 269}},
        // Larger than the screen: its caption stays on it, where it can be taken.
        {{0, 0, 300, 100}, 400, 140, {0, 0}},
    };
    for (const auto& c : cases) {
        const Rect placed = CentredOn(Rect{7, 9, 7 + c.width, 9 + c.height}, c.screen, c.screen);
        EXPECT_EQ(placed, (Rect{c.at.x, c.at.y, c.at.x + c.width, c.at.y + c.height}));
    }
}

// However often and in whatever mix the end comes, the shutdown sequence runs once, and the
// timer stops before anything of it.
TEST_F(FormWindowTest, TheEndComesOnceWithTheTimerStoppedFirst) {
    const struct {
        const char* name;
        void (frmMain::*first)();
    } ends[] = {{"shutdown", &frmMain::Shutdown}, {"display lost", &frmMain::DisplayLost}};
    for (const auto& end : ends) {
        SCOPED_TRACE(end.name);
        FormFixture f;
        f.form.Open();
        f.form.cmdExeMous_Click(0);
        f.view.calls.clear();
        f.keys.calls.clear();
        f.profile.writes.clear();

        (f.form.*end.first)();
        const bool whole = end.first == &frmMain::Shutdown;
        EXPECT_EQ(f.view.calls, whole ? (Calls{"timer off", "tray delete"}) : Calls{})
            << "a lost display is not touched";
        EXPECT_EQ(f.keys.calls, whole ? Calls{"release"} : Calls{});
        EXPECT_EQ(f.profile.writes.size(), 4u);

        for (auto again : {&frmMain::Shutdown, &frmMain::DisplayLost, &frmMain::SaveForSession,
                           &frmMain::Shutdown}) {
            (f.form.*again)();
        }
        EXPECT_EQ(f.profile.writes.size(), 4u) << "saved once";
        EXPECT_EQ(f.keys.calls.size(), whole ? 1u : 0u);
    }
}

// The session asks first and may be cancelled: each request saves, nothing else changes.
TEST_F(FormWindowTest, TheSessionsRequestSavesAndLeavesTheProgramRunning) {
    form.Open();
    form.cmdExeMous_Click(0);
    const ViewState before = view.state;
    keys.calls.clear();
    form.SaveForSession();
    form.SaveForSession();
    EXPECT_EQ(profile.writes.size(), 8u);
    EXPECT_EQ(view.state, before);
    EXPECT_TRUE(keys.calls.empty());
}

// Whichever way run control is reached, a control it disabled does not keep the focus and
// the focus is not left nowhere: the button that now acts takes it. A control it left
// enabled keeps it. Both ways a toolkit may treat a disabled focus are covered.
TEST_F(FormWindowTest, RunControlHandsTheFocusOnFromEveryWayIn) {
    const struct {
        const char* name;
        void (*press)(FormFixture& f, int16_t index);
    } ways[] = {
        {"button",
         [](FormFixture& f, int16_t index) {
             f.form.ButtonClicked(index == 0 ? ControlId::kCmdExeMous0 : ControlId::kCmdExeMous1);
         }},
        {"menu",
         [](FormFixture& f, int16_t index) {
             f.form.MenuPicked(CommandNumber(MenuCommand::kExeMouse, index));
         }},
        {"tray popup",
         [](FormFixture& f, int16_t index) {
             f.form.MenuPicked(CommandNumber(MenuCommand::kPopMouse, index));
         }},
        {"system-wide key",
         [](FormFixture& f, int16_t index) {
             EXPECT_TRUE(f.keys.Press(index == 0 ? *StartHotKey(0) : *StopHotKey(0)));
         }},
    };
    const struct {
        const char* name;
        std::optional<ControlId> before;
        int16_t index;
        std::optional<ControlId> after;
    } cases[] = {
        {"Start pressed on itself", ControlId::kCmdExeMous0, 0, ControlId::kCmdExeMous1},
        {"Stop pressed on itself", ControlId::kCmdExeMous1, 1, ControlId::kCmdExeMous0},
        {"Start from a list", ControlId::kCboButton1, 0, ControlId::kCmdExeMous1},
        {"Start from Exit", ControlId::kCmdExit, 0, ControlId::kCmdExit},
        {"Stop from Exit", ControlId::kCmdExit, 1, ControlId::kCmdExit},
        {"Start with the focus nowhere", std::nullopt, 0, ControlId::kCmdExeMous1},
        {"Stop with the focus nowhere", std::nullopt, 1, ControlId::kCmdExeMous0},
    };
    for (const FocusOnDisable toolkit : {FocusOnDisable::kLost, FocusOnDisable::kPassedOn}) {
        for (const auto& way : ways) {
            for (const auto& c : cases) {
                SCOPED_TRACE(testing::Message()
                             << (toolkit == FocusOnDisable::kLost ? "lost, " : "passed on, ")
                             << way.name << ": " << c.name);
                FormFixture f;
                f.view.focusOnDisable = toolkit;
                f.form.Open();
                if (c.index == 1) {
                    f.form.S_HotKey(0);
                }
                f.view.state.focus = c.before;
                way.press(f, c.index);
                EXPECT_EQ(f.view.state.timer, c.index == 0);
                EXPECT_EQ(f.view.state.focus, c.after);
            }
        }
    }
}

// A left press on the icon and a second start of the program bring the window back the same
// way; a dialog of ours open over it is what comes to the front then.
TEST_F(FormWindowTest, ComingBackShowsTheWindowAndFrontsTheDialogOpenOverIt) {
    form.Open();
    const struct {
        const char* name;
        void (*bring)(frmMain& form);
    } ways[] = {
        {"tray icon", [](frmMain& form) { form.TrayIcon_Callback(TrayPress::kLeft); }},
        {"second start", [](frmMain& form) { form.ComeForward(); }},
    };
    for (const auto& way : ways) {
        for (const bool modal : {false, true}) {
            SCOPED_TRACE(testing::Message() << way.name << (modal ? ", dialog open" : ""));
            form.mnuFileTask_Click();
            view.modalOpen = modal;
            view.calls.clear();
            way.bring(form);
            EXPECT_EQ(view.calls, (Calls{"show", modal ? "dialog front" : "front"}));
            EXPECT_TRUE(view.state.visible);
        }
    }
}

// Every box of the main window carries the program's title: a box without one would be
// titled "Error" on Windows.
TEST_F(FormWindowTest, EveryBoxCarriesTheProgramsTitle) {
    desktop.workArea = std::nullopt;
    form.Open();
    form.mnuHelpHelp_Click(0);  // the document is missing
    ASSERT_EQ(view.state.messages.size(), 2u);
    EXPECT_EQ(view.boxTitles, (std::vector<std::string>{"ペンドレル", "ペンドレル"}));
}

}  // namespace
}  // namespace pendrel
