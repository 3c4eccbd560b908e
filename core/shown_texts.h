#pragma once

#include <string_view>
#include <vector>

namespace pendrel {

// Every text the program puts on the screen from its own tables: the window's title,
// labels, buttons, tooltips, list items and menus, the About dialog and the Help menu's
// boxes. A font that lacks one of their characters shows a box in its place.
std::vector<std::string_view> ShownTexts();

}  // namespace pendrel
