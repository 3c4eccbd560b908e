#include "core/main_layout.h"

#include <array>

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

void AppendListMirror(std::vector<MenuItemLayout>& items, ListId list) {
    const auto captions = ListItems(list);
    for (size_t i = 0; i < captions.size(); ++i) {
        items.push_back({captions[i], CommandNumber(MarkGroup(list), static_cast<int>(i))});
    }
}

}  // namespace

std::span<const ControlLayout> MainControls() {
    return kControls;
}

std::vector<MenuLayout> MainMenus() {
    constexpr auto kSep = static_cast<uint16_t>(MenuCommand::kSeparator);

    std::vector<MenuItemLayout> settings;
    for (ListId list : kAllLists) {
        if (list != kAllLists.front()) {
            settings.push_back({"-", kSep});
        }
        AppendListMirror(settings, list);
    }

    return {
        {"ファイル(&F)",
         {{"タスクトレイへ(&T)", CommandNumber(MenuCommand::kFileTask)},
          {"終了(&X)", CommandNumber(MenuCommand::kFileExit)}}},
        {"設定(&S)", std::move(settings)},
        {"実行(E)",
         {{"マウス移動開始(&S)", CommandNumber(MenuCommand::kExeMouse, 0)},
          {"マウス移動終了(&E)", CommandNumber(MenuCommand::kExeMouse, 1)}}},
        {"ヘルプ(&I)",
         {{"リードミー(&R)", CommandNumber(MenuCommand::kHelpHelp, 0)},
          {"操作方法(&M)", CommandNumber(MenuCommand::kHelpHelp, 1)},
          {"更新履歴(&H)", CommandNumber(MenuCommand::kHelpHelp, 2)},
          {"バージョン情報(&V)", CommandNumber(MenuCommand::kHelpHelp, 3)}}},
        {"POPUP",
         {{"マウス移動開始(&S)", CommandNumber(MenuCommand::kPopMouse, 0)},
          {"マウス移動終了(&E)", CommandNumber(MenuCommand::kPopMouse, 1)},
          {"-", kSep},
          {"終了(&X)", CommandNumber(MenuCommand::kPopExit)}}},
    };
}

}  // namespace pendrel
