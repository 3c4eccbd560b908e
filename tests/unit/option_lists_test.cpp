#include "core/option_lists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/main_layout.h"

namespace pendrel {
namespace {

TEST(SpeedStep, EachSpeedItemHasItsStepAndNothingElseDoes) {
    const struct {
        int16_t index;
        std::optional<int16_t> step;
    } cases[] = {
        {0, 10},
        {1, 30},
        {2, 50},
        {3, 70},
        {4, 90},
        {-1, std::nullopt},
        {5, std::nullopt},
        {-32768, std::nullopt},
        {32767, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(SpeedStep(c.index), c.step);
    }
    EXPECT_EQ(ListItems(ListId::kSpeed).size(), 5u);
}

// The Settings menu mirrors the four lists item by item, one group per list, the groups
// apart by separators, with consecutive command numbers from each group's base.
TEST(MainMenus, SettingsMenuMirrorsTheListsInOrder) {
    const std::vector<MenuLayout>& menus = MainMenus();
    const auto found = std::find_if(menus.begin(), menus.end(), [](const MenuLayout& menu) {
        return menu.role == MenuRole::kSettings;
    });
    ASSERT_NE(found, menus.end());
    const MenuLayout& settings = *found;
    EXPECT_EQ(settings.caption, "設定(&S)");

    const struct {
        ListId list;
        MenuCommand base;
    } groups[] = {{ListId::kDirection, MenuCommand::kSetA},
                  {ListId::kSpeed, MenuCommand::kSetB},
                  {ListId::kStartKey, MenuCommand::kSetC},
                  {ListId::kStopKey, MenuCommand::kSetD}};
    std::vector<std::pair<std::string, uint16_t>> expected;
    for (const auto& group : groups) {
        if (!expected.empty()) {
            expected.emplace_back("-", 0);
        }
        const auto items = ListItems(group.list);
        for (size_t i = 0; i < items.size(); ++i) {
            expected.emplace_back(std::string(items[i]),
                                  CommandNumber(group.base, static_cast<int>(i)));
        }
    }
    std::vector<std::pair<std::string, uint16_t>> actual;
    for (const MenuItemLayout& item : settings.items) {
        actual.emplace_back(std::string(item.caption), item.Command());
        // The items carry the marks; the separators are lines, whatever their caption.
        EXPECT_EQ(item.role,
                  item.group == MenuCommand::kSeparator ? MenuItemRole::kSeparator
                                                        : MenuItemRole::kMark);
    }
    EXPECT_EQ(actual, expected);
}

// Each role names one menu, so that a front end finds each menu by its role alone; the bar
// reads as the form has it, the tray popup off it at the end; only the Settings menu's
// items carry marks.
TEST(MainMenus, EachRoleHasOneMenuInTheFormsOrder) {
    std::vector<std::pair<MenuRole, std::string>> bar;
    for (const MenuLayout& menu : MainMenus()) {
        bar.emplace_back(menu.role, menu.caption);
        for (const MenuItemLayout& item : menu.items) {
            if (menu.role != MenuRole::kSettings) {
                EXPECT_NE(item.role, MenuItemRole::kMark) << item.caption;
            }
            EXPECT_EQ(item.role == MenuItemRole::kSeparator, item.caption == "-") << item.caption;
        }
    }
    EXPECT_EQ(bar, (std::vector<std::pair<MenuRole, std::string>>{
                       {MenuRole::kFile, "ファイル(&F)"},
                       {MenuRole::kSettings, "設定(&S)"},
                       {MenuRole::kRun, "実行(E)"},
                       {MenuRole::kHelp, "ヘルプ(&I)"},
                       {MenuRole::kTrayPopup, "POPUP"},
                   }));
}

// A command number leads back to its item, and only an item's number does.
TEST(MainMenus, EachCommandNumberLeadsBackToItsItem) {
    for (const MenuLayout& menu : MainMenus()) {
        for (const MenuItemLayout& item : menu.items) {
            if (item.role != MenuItemRole::kSeparator) {
                EXPECT_EQ(MenuItemFor(item.Command()), &item) << item.caption;
            }
        }
    }
    for (const uint16_t stray : {uint16_t{0}, CommandNumber(MenuCommand::kHelpHelp, 4),
                                 CommandNumber(MenuCommand::kSetA, 3), uint16_t{0xFFFF}}) {
        EXPECT_EQ(MenuItemFor(stray), nullptr) << stray;
    }
}

// Every command number names one item: a clash would run the wrong handler.
TEST(MainMenus, CommandNumbersAreUnique) {
    std::vector<uint16_t> seen;
    for (const MenuLayout& menu : MainMenus()) {
        for (const MenuItemLayout& item : menu.items) {
            if (item.role == MenuItemRole::kSeparator) {
                continue;
            }
            SCOPED_TRACE(std::string(item.caption));
            EXPECT_EQ(std::count(seen.begin(), seen.end(), item.Command()), 0);
            seen.push_back(item.Command());
        }
    }
}

// A button's tooltip names the access key its caption marks with "&".
TEST(MainControls, ButtonTooltipsPromiseTheirAccessKeys) {
    for (const ControlLayout& control : MainControls()) {
        if (control.kind != ControlKind::kButton) {
            continue;
        }
        SCOPED_TRACE(std::string(control.caption));
        const size_t amp = control.caption.find('&');
        ASSERT_NE(amp, std::string_view::npos);
        const std::string promise = "(Alt+" + std::string(1, control.caption[amp + 1]) + ")";
        EXPECT_NE(control.tooltip.find(promise), std::string_view::npos) << control.tooltip;
    }
}

}  // namespace
}  // namespace pendrel
