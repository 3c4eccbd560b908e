#include "core/help_menu.h"

#include <array>

namespace pendrel {
namespace {

constexpr std::array<HelpDocument, 3> kDocuments{{
    {"Readme.txt", "リードミーファイルが見つかりません。"},
    {"Help.txt", "ヘルプファイルが見つかりません。"},
    {"History.txt", "更新履歴ファイルが見つかりません。"},
}};

}  // namespace

std::optional<HelpDocument> HelpDocumentFor(int16_t index) {
    if (index < 0 || static_cast<size_t>(index) >= kDocuments.size()) {
        return std::nullopt;
    }
    return kDocuments[static_cast<size_t>(index)];
}

}  // namespace pendrel
