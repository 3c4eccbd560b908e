// The notification-area icon through the form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "form_fakes.h"

namespace pendrel {
namespace {

using Calls = std::vector<std::string>;

class FormTrayTest : public testing::Test, protected FormFixture {
protected:
    void SetUp() override {
        form.Form_Load();
        view.calls.clear();
    }
};

TEST_F(FormTrayTest, TheTrayCommandAddsTheIconAndHidesAWindowThatKeepsMoving) {
    form.cmdExeMous_Click(0);
    form.mnuFileTask_Click();
    EXPECT_EQ(view.calls, (Calls{"tray add", "hide"}));
    EXPECT_TRUE(view.state.timer);

    // From the popup while hidden: the motion stops, the window stays in the tray.
    form.mnuPopMouse_Click(1);
    EXPECT_FALSE(view.state.timer);
    EXPECT_FALSE(view.state.visible);
    form.mnuPopMouse_Click(0);
    EXPECT_TRUE(view.state.timer);
}

// The left press shows the window at the front; the right one opens the popup, which itself
// comes to the front.
TEST_F(FormTrayTest, ALeftPressShowsTheWindowAndARightOneOpensThePopup) {
    form.mnuFileTask_Click();
    view.calls.clear();
    form.TrayIcon_Callback(TrayPress::kRight);
    EXPECT_EQ(view.calls, (Calls{"popup POPUP"}));
    EXPECT_FALSE(view.state.visible) << "the popup alone does not show the window";
    view.calls.clear();
    form.TrayIcon_Callback(TrayPress::kLeft);
    EXPECT_EQ(view.calls, (Calls{"show", "front"}));
    EXPECT_TRUE(view.state.visible);
}

// With no tray to bring it back from, the window goes to the taskbar instead of away.
TEST_F(FormTrayTest, WithoutATrayTheWindowIsMinimizedNotHidden) {
    view.trayAvailable = false;
    form.cmdExeMous_Click(0);
    view.calls.clear();
    form.mnuFileTask_Click();
    EXPECT_EQ(view.calls, (Calls{"tray add", "minimize"}));
    EXPECT_TRUE(view.state.visible);
    EXPECT_TRUE(view.state.timer) << "the motion goes on";
}

TEST_F(FormTrayTest, TheIconIsDeletedAtShutdownEvenIfNeverAdded) {
    form.Form_Unload();
    EXPECT_EQ(view.calls, (Calls{"tray delete"}));
}

}  // namespace
}  // namespace pendrel
