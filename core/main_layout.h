#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/geometry.h"
#include "core/option_lists.h"

namespace pendrel {

// How the main window looks: every control and menu with its caption, place and tooltip.
// Front ends build their real window from these tables.

inline constexpr std::string_view kAppTitle = "ペンドレル";

// Client area, in twips (1/1440 inch).
inline constexpr int32_t kClientWidthTwips = 5670;
inline constexpr int32_t kClientHeightTwips = 1515;
inline constexpr int32_t kTimer1IntervalMs = 50;

// The controls, listed in tab order (labels take no focus).
enum class ControlId : int {
    kCboMove0,     // direction list
    kCboMove1,     // speed list
    kCboButton0,   // start-key list
    kCboButton1,   // stop-key list
    kCmdExeMous0,  // Start button
    kCmdExeMous1,  // Stop button
    kLblText0,
    kLblText1,
    kLblText2,
    kLblText3,
    kCmdExit,
};
inline constexpr size_t kControlCount = 11;  // MainControls() has one row for each

enum class ControlKind { kLabel, kList, kButton };

struct TwipsRect {
    int32_t left;
    int32_t top;
    int32_t width;
    int32_t height;
};

struct ControlLayout {
    ControlId id;
    ControlKind kind;
    std::string_view caption;
    TwipsRect rect;
    std::string_view tooltip;
};

std::span<const ControlLayout> MainControls();

// The whole form at one DPI: what a front end places its controls by and sizes its client
// area to.
struct MainWindowPixels {
    int32_t clientWidth;
    int32_t clientHeight;
    std::array<PixelRect, kControlCount> controls;  // by ControlId

    const PixelRect& Of(ControlId id) const { return controls[static_cast<size_t>(id)]; }
};

MainWindowPixels MainPixelsAt(int dpi);

// The control that has the focus when the window opens.
inline constexpr ControlId kFirstFocus = ControlId::kCboMove0;

// Where the focus goes when run control has disabled the control that held it: the first
// of these that is enabled, so the button that now acts (Stop while running, Start while
// stopped) comes first. Nothing when none is enabled.
template <typename IsEnabled>
std::optional<ControlId> FallbackFocus(IsEnabled&& isEnabled) {
    for (ControlId id : {ControlId::kCmdExeMous1, ControlId::kCmdExeMous0, ControlId::kCboMove0,
                         ControlId::kCmdExit}) {
        if (isEnabled(id)) {
            return id;
        }
    }
    return std::nullopt;
}

// The control that shows a list.
constexpr ControlId ListControl(ListId list) {
    return static_cast<ControlId>(static_cast<int>(list));
}

// The label beside a list, which says what the list is for.
constexpr ControlId ListLabel(ListId list) {
    return static_cast<ControlId>(static_cast<int>(ControlId::kLblText0) + static_cast<int>(list));
}

// Menu commands. Arrays of items take consecutive numbers from their base.
enum class MenuCommand : uint16_t {
    kFileTask = 100,
    kFileExit = 101,
    kSetA = 200,      // mnuSetA(i) mirrors the direction list
    kSetB = 210,      // mnuSetB(i): speed
    kSetC = 220,      // mnuSetC(i): start key
    kSetD = 230,      // mnuSetD(i): stop key
    kExeMouse = 300,  // mnuExeMouse(0) start, (1) stop
    kHelpHelp = 400,
    kPopMouse = 500,
    kPopExit = 510,
    kSeparator = 0,
};

constexpr uint16_t CommandNumber(MenuCommand base, int index = 0) {
    return static_cast<uint16_t>(static_cast<uint16_t>(base) + index);
}

// The Settings menu group that mirrors a list.
constexpr MenuCommand MarkGroup(ListId list) {
    constexpr MenuCommand kGroups[] = {MenuCommand::kSetA, MenuCommand::kSetB, MenuCommand::kSetC,
                                       MenuCommand::kSetD};
    return kGroups[static_cast<int>(list)];
}

// The top-level menus by what each is for: the front ends find a menu by its role, never by
// its place on the bar or by what it holds.
enum class MenuRole {
    kFile,
    kSettings,  // mirrors the lists; run control disables it as a whole
    kRun,       // 実行(E)
    kHelp,
    kTrayPopup,  // off the bar from start-up on, the tray icon's popup; never disabled
};

enum class MenuItemRole {
    kCommand,
    kMark,       // carries a check mark that mirrors a list's selection
    kSeparator,  // a line between groups; no command
};

struct MenuItemLayout {
    std::string_view caption;  // "-" for a separator, as the form writes it
    MenuItemRole role;
    MenuCommand group;  // kSeparator for a separator
    int16_t index;      // within the group: mnuSetB(3) is {kSetB, 3}

    constexpr uint16_t Command() const { return CommandNumber(group, index); }
};

struct MenuLayout {
    MenuRole role;
    std::string_view caption;
    std::vector<MenuItemLayout> items;
};

// The menus, left to right as the bar shows them; the tray popup among them, off the bar.
const std::vector<MenuLayout>& MainMenus();

// The item a command number stands for; nullptr for a number no item has.
const MenuItemLayout* MenuItemFor(uint16_t command);

// What the start key (mode 0) or the stop key (mode 1) does, in the Run menu's own words
// without the access key, for a desktop that lists the program's shortcuts by name; empty for
// another mode.
std::string KeyActionName(int16_t mode);

}  // namespace pendrel
