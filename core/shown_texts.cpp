#include "core/shown_texts.h"

#include "core/about_layout.h"
#include "core/help_menu.h"
#include "core/main_layout.h"
#include "core/option_lists.h"
#include "core/pointer_backend.h"

namespace pendrel {

std::vector<std::string_view> ShownTexts() {
    std::vector<std::string_view> texts{kAppTitle, kAboutCaption};
    for (const ControlLayout& control : MainControls()) {
        texts.push_back(control.caption);
        texts.push_back(control.tooltip);
    }
    for (ListId list : kAllLists) {
        for (std::string_view item : ListItems(list)) {
            texts.push_back(item);
        }
    }
    for (const MenuLayout& menu : MainMenus()) {
        texts.push_back(menu.caption);
        for (const MenuItemLayout& item : menu.items) {
            texts.push_back(item.caption);
        }
    }
    for (const AboutControlLayout& control : AboutControls()) {
        texts.push_back(control.text);
    }
    for (int16_t item = 0; const auto document = HelpDocumentFor(item); ++item) {
        texts.push_back(document->missingText);
    }
    for (const UnseenCause cause : {UnseenCause::kNothingOffered, UnseenCause::kGnomeRefused,
                                    UnseenCause::kPortalRefused}) {
        texts.push_back(*MotionUnseenNotice(PointerBackend::kXwaylandOnly, cause));
    }
    return texts;
}

}  // namespace pendrel
