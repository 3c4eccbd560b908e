#include "core/about_layout.h"

#include <array>

namespace pendrel {
namespace {

// The Japanese proportional gothic of Windows, then its likenesses elsewhere.
constexpr std::string_view kPGothicFamilies[] = {"ＭＳ Ｐゴシック", "MS PGothic", "IPAPGothic",
                                                 "Noto Sans CJK JP", "VL PGothic"};
constexpr std::span<const std::string_view> kPGothic{kPGothicFamilies};
constexpr FontChoice kDefaultFont{{}, 0, false, false, 0};
constexpr FontChoice kLinkFont{kPGothic, 900, true, true, kShiftJisCharset};

constexpr std::string_view kMailAddress = "pendrel@example.org";
constexpr std::string_view kMailTarget = "mailto:pendrel@example.org";
constexpr std::string_view kHomePage = "https://pendrel.example.org/";

// clang-format off
constexpr std::array kControls{
    AboutControlLayout{AboutControlId::kCmdOK, AboutControlKind::kButton, "OK",
                       {3540, 3000, 1260, 345}, kDefaultFont,
                       AboutAlign::kCentre, AboutColour::kToolkit, false, false,
                       AboutPointer::kArrow},
    AboutControlLayout{AboutControlId::kImage1, AboutControlKind::kPicture, "",
                       {300, 180, 585, 525}, kDefaultFont,
                       AboutAlign::kLeft, AboutColour::kToolkit, false, true,
                       AboutPointer::kArrow},
    AboutControlLayout{AboutControlId::kLblTitle, AboutControlKind::kLabel, "ペンドレル",
                       {1080, 240, 3405, 480}, {kPGothic, 2175, true, false, kShiftJisCharset},
                       AboutAlign::kLeft, AboutColour::kHighlightText, true, false,
                       AboutPointer::kArrow},
    AboutControlLayout{AboutControlId::kLblVersion, AboutControlKind::kLabel,
                       "Ver 1.0.1 (2003年10月29日)", {1500, 900, 3225, 285},
                       {kPGothic, 1125, false, false, kShiftJisCharset},
                       AboutAlign::kLeft, AboutColour::kHighlightText, true, false,
                       AboutPointer::kArrow},
    AboutControlLayout{AboutControlId::kLbl00, AboutControlKind::kLabel,
                       "Copyright (C) ペンドレル プロジェクト", {1080, 1440, 3585, 330},
                       kDefaultFont,
                       AboutAlign::kLeft, AboutColour::kHighlightText, true, false,
                       AboutPointer::kArrow},
    // A link is one line: an address broken in two would read as two.
    AboutControlLayout{AboutControlId::kLblGoTo0, AboutControlKind::kLink, kMailAddress,
                       {1080, 1980, 2955, 255}, kLinkFont,
                       AboutAlign::kCentre, AboutColour::kWhite, false, false,
                       AboutPointer::kHand},
    AboutControlLayout{AboutControlId::kLblGoTo1, AboutControlKind::kLink, kHomePage,
                       {240, 2280, 4575, 315}, kLinkFont,
                       AboutAlign::kCentre, AboutColour::kWhite, false, false,
                       AboutPointer::kHand},
    AboutControlLayout{AboutControlId::kLabel1, AboutControlKind::kLabel,
                       "本ソフトウェアの販売はご遠慮ください。", {180, 3000, 3075, 375},
                       kDefaultFont,
                       AboutAlign::kLeft, AboutColour::kHighlightText, true, false,
                       AboutPointer::kArrow},
};

constexpr std::array kRule{
    RuleLine{150, 4860, 2745, 1, {128, 128, 128}},  // Line1(1)
    RuleLine{165, 4860, 2760, 2, {255, 255, 255}},  // Line1(0)
};
// clang-format on

// Front ends keep their controls in arrays indexed by id: the table lists every id once, in order.
constexpr bool ListedInIdOrder() {
    for (size_t i = 0; i < kControls.size(); ++i) {
        if (static_cast<size_t>(kControls[i].id) != i) {
            return false;
        }
    }
    return kControls.size() == kAboutControlCount;
}
static_assert(ListedInIdOrder());

}  // namespace

std::span<const AboutControlLayout> AboutControls() {
    return kControls;
}

std::span<const std::string_view> JapaneseGothicFamilies() {
    return kPGothic;
}

std::string_view AboutLinkTarget(int16_t index) {
    switch (index) {
        case 0:
            return kMailTarget;
        case 1:
            return kHomePage;
        default:
            return {};
    }
}

std::span<const RuleLine> AboutRule() {
    return kRule;
}

}  // namespace pendrel
