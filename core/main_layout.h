#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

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

// The top-level menus that run control switches and start-up hides.
enum class MenuId { kSet, kExeStart, kExeStop, kPop };

struct MenuItemLayout {
    std::string_view caption;  // "-" is a separator
    uint16_t command;
};

struct MenuLayout {
    std::string_view caption;
    std::vector<MenuItemLayout> items;
};

// The menu bar, left to right; the last one is the tray popup, hidden from the bar.
std::vector<MenuLayout> MainMenus();

}  // namespace pendrel
