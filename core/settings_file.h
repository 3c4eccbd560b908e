#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/option_lists.h"

namespace pendrel {

// The settings file beside the executable: one section, one key per option list.
inline constexpr std::string_view kIniFileName = "Pendrel.ini";
inline constexpr std::string_view kIniSection = "Option";

struct SettingKey {
    ListId list;
    std::string_view key;
    std::string_view fallback;  // the value when the key is absent
};

// MOVE_1, MOVE_2, BUTTON_1, BUTTON_2: the order in which they are read and written.
std::span<const SettingKey> SettingKeys();

// What a stored value does to its list: the index to select (kNoSelection for "-1"),
// or nothing when the list keeps its current selection.
std::optional<int16_t> IniValueToIndex(std::string_view value, ListId list);

// A list index as the file stores it: plain decimal, -1 for no selection.
std::string IndexToIniValue(int16_t index);

}  // namespace pendrel
