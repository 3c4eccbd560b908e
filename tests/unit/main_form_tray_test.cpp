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

TEST_F(FormTrayTest, OnlyALeftOrRightPressOnTheIconDoesAnything) {
    struct Row {
        int32_t code;
        Calls calls;
    };
    const Row rows[] = {
        {0x0201, {"show"}},                                 // left button down
        {0x0204, {"foreground", "events", "popup POPUP"}},  // right button down
        {0x0200, {}},                                       // a move over the icon
        {0x0202, {}},                                       // left button up
        {0x0203, {}},                                       // left double click
        {0x0205, {}},                                       // right button up
        {0x0207, {}},                                       // middle button down
        {0x0201 * 15, {}},                                  // no twips in this message
        {0, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        view.calls.clear();
        form.TrayIcon_Callback(row.code);
        EXPECT_EQ(view.calls, row.calls);
    }
}

TEST_F(FormTrayTest, TheIconIsDeletedAtShutdownEvenIfNeverAdded) {
    form.Form_Unload();
    EXPECT_EQ(view.calls, (Calls{"tray delete"}));
}

}  // namespace
}  // namespace pendrel
