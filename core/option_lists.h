#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace pendrel {

// The four drop-down lists of the main window, in the order start-up fills them.
enum class ListId : int {
    kDirection,  // cboMove(0): direction mode
    kSpeed,      // cboMove(1): step per tick
    kStartKey,   // cboButton(0): start hotkey
    kStopKey,    // cboButton(1): stop hotkey
};

inline constexpr std::array<ListId, 4> kAllLists{ListId::kDirection, ListId::kSpeed,
                                                 ListId::kStartKey, ListId::kStopKey};

// A list index meaning "nothing selected".
inline constexpr int16_t kNoSelection = -1;

// The items of a list, index by index.
std::span<const std::string_view> ListItems(ListId list);

// Pixels per tick for a speed-list index; nothing for an index outside the table,
// so that Start keeps the step it had.
std::optional<int16_t> SpeedStep(int16_t speedIndex);

}  // namespace pendrel
