#include "x11/desktop_x11.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/main_form.h"
#include "form_fakes.h"
#include "qt/desktop_qt.h"
#include "x11_probe.h"

namespace pendrel {
namespace {

// The X desktop on its own connection, checked from a connection of the test's.
class X11DesktopTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(probe.Connected()); }
    void TearDown() override {
        probe.Delete("_NET_WORKAREA");
        probe.Delete("_NET_CURRENT_DESKTOP");
    }

    // The pointer as the test's connection sees it once the server has handled everything
    // the desktop sent: a motion goes out without an answer, and only a round trip on the
    // same connection (the next tick's read) is sure to come after it.
    Point PointerAfterDesktop() {
        static_cast<void>(desktop.GetCursorPos());
        return probe.Pointer();
    }

    X11Probe probe;
    X11Desktop desktop{PrimaryScreenPixels()};
};

TEST_F(X11DesktopTest, PointerLandsOnTheExactDevicePixelAndReadsBack) {
    for (const Point target :
         {Point{0, 0}, Point{1, 1}, Point{512, 384}, Point{333, 701}, Point{1023, 767}}) {
        SCOPED_TRACE(testing::Message() << target.x << "," << target.y);
        EXPECT_TRUE(desktop.SetCursorPos(target));
        EXPECT_EQ(desktop.GetCursorPos(), target);
        EXPECT_EQ(probe.Pointer(), target);
    }
    // The server holds the pointer on the screen, each axis apart.
    EXPECT_TRUE(desktop.SetCursorPos({5000, -20}));
    EXPECT_EQ(PointerAfterDesktop(), (Point{1023, 0}));
    // A position the protocol cannot carry is refused, not wrapped round.
    EXPECT_FALSE(desktop.SetCursorPos({70000, 10}));
    EXPECT_EQ(PointerAfterDesktop(), (Point{1023, 0}));
}

TEST_F(X11DesktopTest, WorkAreaIsTheScreenInDevicePixelsWhenNoWindowManagerTellsIt) {
    EXPECT_EQ(desktop.QueryWorkArea(), (Rect{0, 0, 1024, 768}));
}

TEST_F(X11DesktopTest, WorkAreaLeavesOutWhatTheWindowManagerKeepsForItsPanels) {
    const struct {
        const char* name;
        std::vector<uint32_t> areas;
        std::vector<uint32_t> current;
        std::optional<Rect> expected;
    } cases[] = {
        {"panel at the bottom", {0, 0, 1024, 740}, {}, Rect{0, 0, 1024, 740}},
        {"second desktop current",
         {0, 0, 1024, 768, 0, 30, 1024, 738},
         {1},
         Rect{0, 30, 1024, 768}},
        {"current desktop past the list", {0, 0, 1000, 700}, {3}, Rect{0, 0, 1000, 700}},
        {"area over two monitors", {0, 0, 2048, 768}, {}, Rect{0, 0, 1024, 768}},
        {"area off the screen", {2000, 0, 100, 100}, {}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        probe.SetCardinals("_NET_WORKAREA", c.areas);
        if (c.current.empty()) {
            probe.Delete("_NET_CURRENT_DESKTOP");
        } else {
            probe.SetCardinals("_NET_CURRENT_DESKTOP", c.current);
        }
        EXPECT_EQ(desktop.QueryWorkArea(), c.expected);
    }
}

// The form's tick on the real desktop: every speed moves the pointer by its step in device
// pixels, whatever the scale Qt draws with.
TEST_F(X11DesktopTest, EachSpeedMovesThePointerByItsStepInDevicePixels) {
    FakeView view;
    FakeProfile profile;
    FakeKeyGrabber keys;
    FakeUtilities utilities;
    frmMain form(view, FormServices{desktop, profile, keys, utilities}, TestPaths());
    form.Form_Load();
    EXPECT_EQ(form.Motion().lngAreaRight, 1024);
    EXPECT_EQ(form.Motion().lngAreaBottom, 768);

    const int16_t steps[] = {10, 30, 50, 70, 90};
    for (int16_t speed = 0; speed < 5; ++speed) {
        SCOPED_TRACE(testing::Message() << "speed " << speed);
        form.mnuSetA_Click(0);
        form.mnuSetB_Click(speed);
        form.mnuExeMouse_Click(0);
        ASSERT_TRUE(desktop.SetCursorPos({500, 400}));
        form.Timer1_Timer();
        EXPECT_EQ(PointerAfterDesktop(), (Point{500 + steps[speed], 400 + steps[speed]}));
        form.mnuExeMouse_Click(1);
    }
    g_objFile.reset();
    g_objFileExe.reset();
}

}  // namespace
}  // namespace pendrel
