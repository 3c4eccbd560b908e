#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace pendrel {

// The Help menu: items 0 to 2 open a document beside the program, item 3 shows the About
// dialog.
inline constexpr int16_t kHelpAboutItem = 3;

struct HelpDocument {
    std::string_view fileName;
    std::string_view missingText;  // shown when the file is not there
};

// The document of a Help menu item; nothing for the About item or an item that does not exist.
std::optional<HelpDocument> HelpDocumentFor(int16_t index);

}  // namespace pendrel
