#include "core/main_layout.h"

#include <array>

#include "core/twips.h"

namespace pendrel {
namespace {

// clang-format off
constexpr std::array kControls{
    ControlLayout{ControlId::kCboMove0, ControlKind::kList, "", {1560, 60, 1875, 300},
                  "マウスの移動方向を選択して下さい"},
    ControlLayout{ControlId::kCboMove1, ControlKind::kList, "", {1560, 420, 1875, 300},
                  "マウスの移動速度を選択して下さい"},
    ControlLayout{ControlId::kCboButton0, ControlKind::kList, "", {1560, 780, 1875, 300},
                  "移動開始を実行するボタンを選択して下さい"},
    ControlLayout{ControlId::kCboButton1, ControlKind::kList, "", {1560, 1140, 1875, 300},
                  "移動終了を実行するボタンを選択して下さい"},
    ControlLayout{ControlId::kCmdExeMous0, ControlKind::kButton, "マウス移動開始(&S)",
                  {3540, 60, 2055, 375}, "マウス移動を開始します。(Alt+S)"},
    ControlLayout{ControlId::kCmdExeMous1, ControlKind::kButton, "マウス移動終了(&E)",
                  {3540, 480, 2055, 375}, "マウス移動を終了します。(Alt+E)"},
    ControlLayout{ControlId::kLblText0, ControlKind::kLabel, "移動方向", {60, 120, 1455, 255}, ""},
    ControlLayout{ControlId::kLblText1, ControlKind::kLabel, "移動速度", {60, 480, 1455, 255}, ""},
    ControlLayout{ControlId::kLblText2, ControlKind::kLabel, "移動開始ボタン",
                  {60, 840, 1455, 255}, ""},
    ControlLayout{ControlId::kLblText3, ControlKind::kLabel, "移動終了ボタン",
                  {60, 1200, 1455, 255}, ""},
    ControlLayout{ControlId::kCmdExit, ControlKind::kButton, "終了(&X)", {3540, 1080, 2055, 375},
                  "プログラムを終了します。(Alt+X)"},
};
// clang-format on

static_assert(kControls.size() == kControlCount);

// The Settings menu's group for a list: item i of the group is item i of the list.
void AppendListMirror(std::vector<MenuItemLayout>& items, ListId list) {
    const auto captions = ListItems(list);
    for (size_t i = 0; i < captions.size(); ++i) {
        items.push_back(
            {captions[i], MenuItemRole::kMark, MarkGroup(list), static_cast<int16_t>(i)});
    }
}

constexpr MenuItemLayout kSeparator{"-", MenuItemRole::kSeparator, MenuCommand::kSeparator, 0};

constexpr MenuItemLayout Item(std::string_view caption, MenuCommand group, int16_t index = 0) {
    return {caption, MenuItemRole::kCommand, group, index};
}

std::vector<MenuLayout> BuildMenus() {
    std::vector<MenuItemLayout> settings;
    for (ListId list : kAllLists) {
        if (list != kAllLists.front()) {
            settings.push_back(kSeparator);
        }
        AppendListMirror(settings, list);
    }

    return {
        {MenuRole::kFile,
         "ファイル(&F)",
         {Item("タスクトレイへ(&T)", MenuCommand::kFileTask),
          Item("終了(&X)", MenuCommand::kFileExit)}},
        {MenuRole::kSettings, "設定(&S)", std::move(settings)},
        {MenuRole::kRun,
         "実行(E)",
         {Item("マウス移動開始(&S)", MenuCommand::kExeMouse, 0),
          Item("マウス移動終了(&E)", MenuCommand::kExeMouse, 1)}},
        {MenuRole::kHelp,
         "ヘルプ(&I)",
         {Item("リードミー(&R)", MenuCommand::kHelpHelp, 0),
          Item("操作方法(&M)", MenuCommand::kHelpHelp, 1),
          Item("更新履歴(&H)", MenuCommand::kHelpHelp, 2),
          Item("バージョン情報(&V)", MenuCommand::kHelpHelp, 3)}},
        {MenuRole::kTrayPopup,
         "POPUP",
         {Item("マウス移動開始(&S)", MenuCommand::kPopMouse, 0),
          Item("マウス移動終了(&E)", MenuCommand::kPopMouse, 1), kSeparator,
          Item("終了(&X)", MenuCommand::kPopExit)}},
    };
}

}  // namespace

std::span<const ControlLayout> MainControls() {
    return kControls;
}

MainWindowPixels MainPixelsAt(int dpi) {
    MainWindowPixels pixels{
        TwipsToPixels(kClientWidthTwips, dpi), TwipsToPixels(kClientHeightTwips, dpi), {}};
    for (const ControlLayout& entry : kControls) {
        pixels.controls[static_cast<size_t>(entry.id)] = {
            TwipsToPixels(entry.rect.left, dpi), TwipsToPixels(entry.rect.top, dpi),
            TwipsToPixels(entry.rect.width, dpi), TwipsToPixels(entry.rect.height, dpi)};
    }
    return pixels;
}

const std::vector<MenuLayout>& MainMenus() {
    static const std::vector<MenuLayout> menus = BuildMenus();
    return menus;
}

const MenuItemLayout* MenuItemFor(uint16_t command) {
    for (const MenuLayout& menu : MainMenus()) {
        for (const MenuItemLayout& item : menu.items) {
            if (item.role != MenuItemRole::kSeparator && item.Command() == command) {
                return &item;
            }
        }
    }
    return nullptr;
}

std::string KeyActionName(int16_t mode) {
    if (mode != 0 && mode != 1) {
        return {};
    }
    const MenuItemLayout* item = MenuItemFor(CommandNumber(MenuCommand::kExeMouse, mode));
    if (item == nullptr) {
        return {};
    }
    std::string_view caption = item->caption;
    // "マウス移動開始(&S)": the access key is the menu's business, not the name's.
    if (const size_t open = caption.rfind("(&");
        open != std::string_view::npos && caption.ends_with(')')) {
        caption = caption.substr(0, open);
    }
    return std::string(caption);
}

}  // namespace pendrel
