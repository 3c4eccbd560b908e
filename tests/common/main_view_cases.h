// What the main form relies on from any window that draws it, as one table of cases. The
// Win32 tests run it against the real MainWindow under Wine, the Qt tests against the real
// QtMainWindow on X: each case drives the window through MainView alone and reads the result
// back from the toolkit itself, so that both windows answer the form alike.
// Portable on purpose: no platform headers, only GoogleTest and the core.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/main_layout.h"
#include "core/option_lists.h"
#include "core/ports/main_view.h"

namespace pendrel::main_view_cases {

// One window for one case: created with its controls and menus, hidden and empty, the form
// inside it not yet run. Besides the view, what the toolkit shows, read past the view.
class WindowUnderTest {
public:
    virtual ~WindowUnderTest() = default;

    virtual MainView& View() = 0;
    // Shows the window and waits until it is the active window; false if it never was.
    virtual bool ShowActive() = 0;
    // Lets the toolkit run for a while: its timers fire, posted events arrive.
    virtual void Pump(int milliseconds) = 0;
    // How often the form's timer handler has run.
    virtual int Ticks() const = 0;

    virtual std::vector<std::string> ShownItems(ListId list) const = 0;
    // The toolkit's own selected index, -1 for none, and the text the closed list shows.
    virtual int ShownIndex(ListId list) const = 0;
    virtual std::string ShownText(ListId list) const = 0;
    virtual bool ShownEnabled(ControlId control) const = 0;
    // The control with the keyboard focus; nothing when it is elsewhere or nowhere.
    virtual std::optional<ControlId> ShownFocus() const = 0;
    virtual PixelRect ShownPlace(ControlId control) const = 0;
    virtual std::pair<int32_t, int32_t> ShownClientSize() const = 0;
    virtual bool ShownChecked(uint16_t command) const = 0;
    virtual bool ShownItemEnabled(uint16_t command) const = 0;
    virtual bool ShownMenuEnabled(MenuRole menu) const = 0;
    // The captions of the menus on the bar, left to right.
    virtual std::vector<std::string> ShownBar() const = 0;
    virtual bool ShownVisible() const = 0;
    virtual bool ShownMinimized() const = 0;
};

struct MainViewCase {
    const char* name;
    void (*run)(WindowUnderTest& window);
};

inline std::vector<std::string> Items(ListId list) {
    const auto items = ListItems(list);
    return {items.begin(), items.end()};
}

inline void Fill(MainView& view) {
    for (ListId list : kAllLists) {
        for (std::string_view item : ListItems(list)) {
            view.AddItem(list, item);
        }
    }
}

// The commands of every item that carries a mark.
inline std::vector<uint16_t> MarkCommands() {
    std::vector<uint16_t> commands;
    for (const MenuLayout& menu : MainMenus()) {
        for (const MenuItemLayout& item : menu.items) {
            if (item.role == MenuItemRole::kMark) {
                commands.push_back(item.Command());
            }
        }
    }
    return commands;
}

inline std::vector<std::string> BarCaptions(std::initializer_list<MenuRole> leftOut) {
    std::vector<std::string> captions;
    for (const MenuLayout& menu : MainMenus()) {
        if (std::find(leftOut.begin(), leftOut.end(), menu.role) == leftOut.end()) {
            captions.emplace_back(menu.caption);
        }
    }
    return captions;
}

inline std::span<const MainViewCase> MainViewCases() {
    static const MainViewCase kCases[] = {
        {"a filled list has nothing selected until the form selects an item",
         [](WindowUnderTest& w) {
             Fill(w.View());
             for (ListId list : kAllLists) {
                 SCOPED_TRACE(static_cast<int>(list));
                 EXPECT_EQ(w.ShownItems(list), Items(list));
                 EXPECT_EQ(w.View().ListIndex(list), kNoSelection);
                 EXPECT_EQ(w.ShownIndex(list), -1);
                 EXPECT_EQ(w.ShownText(list), "");
             }
         }},
        {"an item selected shows; selecting -1 clears the list",
         [](WindowUnderTest& w) {
             Fill(w.View());
             for (ListId list : kAllLists) {
                 SCOPED_TRACE(static_cast<int>(list));
                 const auto last = static_cast<int16_t>(ListItems(list).size() - 1);
                 w.View().SetListIndex(list, last);
                 EXPECT_EQ(w.View().ListIndex(list), last);
                 EXPECT_EQ(w.ShownIndex(list), last);
                 EXPECT_EQ(w.ShownText(list), ListItems(list)[static_cast<size_t>(last)]);
                 w.View().SetListIndex(list, kNoSelection);
                 EXPECT_EQ(w.View().ListIndex(list), kNoSelection);
                 EXPECT_EQ(w.ShownIndex(list), -1);
                 EXPECT_EQ(w.ShownText(list), "");
             }
         }},
        // The form raises a list's Click itself; one raised by the toolkit as well would
        // reach it twice, or where the form does not want it (a value no list item has).
        {"selecting by program raises no Click",
         [](WindowUnderTest& w) {
             Fill(w.View());
             for (ListId list : kAllLists) {
                 w.View().SetListIndex(list, 1);
             }
             w.Pump(50);
             for (const uint16_t command : MarkCommands()) {
                 EXPECT_FALSE(w.ShownChecked(command)) << command;
             }
         }},
        {"a mark is set and taken off by its command alone",
         [](WindowUnderTest& w) {
             const std::vector<uint16_t> marks = MarkCommands();
             for (const uint16_t command : marks) {
                 SCOPED_TRACE(command);
                 w.View().SetItemChecked(command, true);
                 for (const uint16_t other : marks) {
                     EXPECT_EQ(w.ShownChecked(other), other == command) << other;
                 }
                 w.View().SetItemChecked(command, false);
                 EXPECT_FALSE(w.ShownChecked(command));
             }
         }},
        {"a control is disabled and enabled again",
         [](WindowUnderTest& w) {
             for (const ControlLayout& control : MainControls()) {
                 SCOPED_TRACE(static_cast<int>(control.id));
                 w.View().SetEnabled(control.id, false);
                 EXPECT_FALSE(w.View().Enabled(control.id));
                 EXPECT_FALSE(w.ShownEnabled(control.id));
                 w.View().SetEnabled(control.id, true);
                 EXPECT_TRUE(w.View().Enabled(control.id));
                 EXPECT_TRUE(w.ShownEnabled(control.id));
             }
         }},
        {"a menu is disabled as a whole, an item on its own",
         [](WindowUnderTest& w) {
             const uint16_t start = CommandNumber(MenuCommand::kExeMouse, 0);
             const uint16_t stop = CommandNumber(MenuCommand::kExeMouse, 1);
             w.View().SetMenuEnabled(MenuRole::kSettings, false);
             EXPECT_FALSE(w.ShownMenuEnabled(MenuRole::kSettings));
             EXPECT_TRUE(w.ShownMenuEnabled(MenuRole::kRun));
             w.View().SetItemEnabled(start, false);
             EXPECT_FALSE(w.ShownItemEnabled(start));
             EXPECT_TRUE(w.ShownItemEnabled(stop));
             EXPECT_TRUE(w.ShownMenuEnabled(MenuRole::kRun));
             w.View().SetMenuEnabled(MenuRole::kSettings, true);
             w.View().SetItemEnabled(start, true);
             EXPECT_TRUE(w.ShownMenuEnabled(MenuRole::kSettings));
             EXPECT_TRUE(w.ShownItemEnabled(start));
         }},
        {"a menu off the bar keeps its items and comes back at its place",
         [](WindowUnderTest& w) {
             EXPECT_EQ(w.ShownBar(), BarCaptions({}));
             w.View().SetMenuVisible(MenuRole::kTrayPopup, false);
             EXPECT_EQ(w.ShownBar(), BarCaptions({MenuRole::kTrayPopup}));
             const uint16_t popupStop = CommandNumber(MenuCommand::kPopMouse, 1);
             w.View().SetItemEnabled(popupStop, false);
             EXPECT_FALSE(w.ShownItemEnabled(popupStop));
             w.View().SetItemEnabled(popupStop, true);
             EXPECT_TRUE(w.ShownItemEnabled(popupStop));

             w.View().SetMenuVisible(MenuRole::kSettings, false);
             EXPECT_EQ(w.ShownBar(), BarCaptions({MenuRole::kSettings, MenuRole::kTrayPopup}));
             w.View().SetMenuVisible(MenuRole::kSettings, true);
             EXPECT_EQ(w.ShownBar(), BarCaptions({MenuRole::kTrayPopup}));
             w.View().SetMenuVisible(MenuRole::kTrayPopup, true);
             EXPECT_EQ(w.ShownBar(), BarCaptions({}));
         }},
        {"the timer calls the form while armed and stops when disarmed",
         [](WindowUnderTest& w) {
             EXPECT_FALSE(w.View().TimerEnabled());
             w.View().ArmTimer(20);
             EXPECT_TRUE(w.View().TimerEnabled());
             w.Pump(300);
             EXPECT_GE(w.Ticks(), 2);
             w.View().DisarmTimer();
             EXPECT_FALSE(w.View().TimerEnabled());
             const int ticks = w.Ticks();
             w.Pump(150);
             EXPECT_EQ(w.Ticks(), ticks);
         }},
        {"the focus goes where it is given and is read back from there",
         [](WindowUnderTest& w) {
             Fill(w.View());
             ASSERT_TRUE(w.ShowActive());
             for (const ControlLayout& control : MainControls()) {
                 if (control.kind == ControlKind::kLabel) {
                     continue;
                 }
                 SCOPED_TRACE(static_cast<int>(control.id));
                 w.View().SetFocus(control.id);
                 EXPECT_EQ(w.View().FocusedControl(), control.id);
                 EXPECT_EQ(w.ShownFocus(), control.id);
             }
         }},
        {"the controls stand at the form's pixels, the client area at its size",
         [](WindowUnderTest& w) {
             const MainWindowPixels pixels = MainPixelsAt(w.View().DotsPerInch());
             w.View().PlaceControls(pixels);
             for (const ControlLayout& control : MainControls()) {
                 SCOPED_TRACE(static_cast<int>(control.id));
                 EXPECT_EQ(w.ShownPlace(control.id), pixels.Of(control.id));
             }
             EXPECT_EQ(w.ShownClientSize(), std::make_pair(pixels.clientWidth, pixels.clientHeight));
         }},
        {"the frame moves to a corner and keeps its size",
         [](WindowUnderTest& w) {
             w.View().PlaceControls(MainPixelsAt(w.View().DotsPerInch()));
             const Rect before = w.View().FrameRect();
             w.View().MoveFrameTo({130, 90});
             const Rect after = w.View().FrameRect();
             EXPECT_EQ(after.left, 130);
             EXPECT_EQ(after.top, 90);
             EXPECT_EQ(after.right - after.left, before.right - before.left);
             EXPECT_EQ(after.bottom - after.top, before.bottom - before.top);
             const Rect screen = w.View().ScreenRect();
             EXPECT_GT(screen.right - screen.left, 0);
             EXPECT_GT(screen.bottom - screen.top, 0);
         }},
        {"hidden, shown, minimized and shown again in its normal state",
         [](WindowUnderTest& w) {
             ASSERT_TRUE(w.ShowActive());
             w.View().SetVisible(false);
             w.Pump(50);
             EXPECT_FALSE(w.ShownVisible());
             w.View().SetVisible(true);
             w.Pump(50);
             EXPECT_TRUE(w.ShownVisible());
             w.View().Minimize();
             for (int waited = 0; waited < 1000 && !w.ShownMinimized(); waited += 50) {
                 w.Pump(50);
             }
             EXPECT_TRUE(w.ShownMinimized());
             w.View().SetVisible(true);
             for (int waited = 0; waited < 1000 && w.ShownMinimized(); waited += 50) {
                 w.Pump(50);
             }
             EXPECT_FALSE(w.ShownMinimized());
             EXPECT_TRUE(w.ShownVisible());
         }},
    };
    return kCases;
}

}  // namespace pendrel::main_view_cases
