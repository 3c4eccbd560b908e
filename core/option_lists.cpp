#include "core/option_lists.h"

namespace pendrel {
namespace {

constexpr std::array<std::string_view, 3> kDirectionItems{
    "上下左右に移動",
    "上下にのみ移動",
    "左右にのみ移動",
};

constexpr std::array<std::string_view, 5> kSpeedItems{
    "すごく遅い", "遅い", "普通", "速い", "すごく速い",
};

constexpr std::array<int16_t, kSpeedItems.size()> kSpeedSteps{10, 30, 50, 70, 90};

constexpr std::array<std::string_view, 4> kStartKeyItems{
    "Shift+Ctrl+F1",
    "Shift+Ctrl+F2",
    "Shift+Ctrl+F3",
    "Shift+Ctrl+F4",
};

constexpr std::array<std::string_view, 5> kStopKeyItems{
    "ESC キー", "Shift+Ctrl+F5", "Shift+Ctrl+F6", "Shift+Ctrl+F7", "Shift+Ctrl+F8",
};

}  // namespace

std::span<const std::string_view> ListItems(ListId list) {
    switch (list) {
        case ListId::kDirection:
            return kDirectionItems;
        case ListId::kSpeed:
            return kSpeedItems;
        case ListId::kStartKey:
            return kStartKeyItems;
        case ListId::kStopKey:
            return kStopKeyItems;
    }
    return {};
}

std::optional<int16_t> SpeedStep(int16_t speedIndex) {
    if (speedIndex < 0 || static_cast<size_t>(speedIndex) >= kSpeedSteps.size()) {
        return std::nullopt;
    }
    return kSpeedSteps[static_cast<size_t>(speedIndex)];
}

}  // namespace pendrel
