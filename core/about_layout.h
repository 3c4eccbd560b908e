#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "core/main_layout.h"

namespace pendrel {

// How the About dialog frmAbout looks: its controls with their texts, places and fonts, and
// the etched rule. Front ends build the real dialog from these tables.

inline constexpr std::string_view kAboutCaption = "バージョン情報";

// Client area, in twips.
inline constexpr int32_t kAboutClientWidthTwips = 4950;
inline constexpr int32_t kAboutClientHeightTwips = 3600;

// The controls, listed in tab order: the OK button first, so it has the focus at opening.
enum class AboutControlId : int {
    kCmdOK,
    kImage1,  // the program's 32 x 32 icon, stretched, with a single-line border
    kLblTitle,
    kLblVersion,
    kLbl00,     // credit line
    kLblGoTo0,  // e-mail link
    kLblGoTo1,  // home-page link
    kLabel1,    // notice
};
inline constexpr size_t kAboutControlCount = 8;

// What a control is: a push button, the program's picture, a text on the bands, or a text
// on the bands that takes clicks.
enum class AboutControlKind { kButton, kPicture, kLabel, kLink };

enum class AboutAlign { kLeft, kCentre };

// Where a control's text colour comes from. The labels rely on the dark bands behind them:
// the system's highlight text colour (white under the standard scheme) for the plain ones,
// fixed white for the links. The button keeps the toolkit's own colours.
enum class AboutColour { kToolkit, kHighlightText, kWhite };

enum class AboutPointer { kArrow, kHand };

// The picture's image: the program's icon at 32 x 32 pixels, stretched to fill the control.
inline constexpr int32_t kAboutPicturePixels = 32;

// The button Enter presses wherever the focus is, and the one Esc presses: the same OK.
inline constexpr AboutControlId kAboutDefaultButton = AboutControlId::kCmdOK;
inline constexpr AboutControlId kAboutCancelButton = AboutControlId::kCmdOK;

inline constexpr uint8_t kShiftJisCharset = 128;

// A font by family and size. The families in order of preference: Windows has the first,
// other systems one of the rest. None means the dialog's default font.
struct FontChoice {
    std::span<const std::string_view> families;
    int32_t centipoints;  // 21.75 pt is 2175
    bool bold;
    bool underline;
    uint8_t charset;
};

// The font's height in pixels at `dpi`, rounded to nearest as Windows rounds it: 21.75 points
// are 29 pixels at 96 DPI.
constexpr int FontPixels(const FontChoice& font, int dpi) {
    constexpr int kCentipointsPerInch = 72 * 100;
    return static_cast<int>(
        (static_cast<int64_t>(font.centipoints) * dpi + kCentipointsPerInch / 2) /
        kCentipointsPerInch);
}

struct AboutControlLayout {
    AboutControlId id;
    AboutControlKind kind;
    std::string_view text;
    TwipsRect rect;
    FontChoice font;
    AboutAlign align;
    AboutColour colour;
    bool wrap;    // long text breaks onto more lines; otherwise it stays on one
    bool border;  // a single-line border around it
    AboutPointer pointer;
};

std::span<const AboutControlLayout> AboutControls();

// The Japanese proportional gothic families, in order of preference: the form was laid out
// for their narrow kana. Where the default font has no Japanese of its own, its Japanese
// text comes from one of these.
std::span<const std::string_view> JapaneseGothicFamilies();

// lblGoTo(index)'s target, fixed here rather than read back from the caption; empty for an
// index without a link.
std::string_view AboutLinkTarget(int16_t index);

// The control that shows lblGoTo(index), for index 0 or 1.
constexpr AboutControlId LinkControl(int16_t index) {
    return index == 0 ? AboutControlId::kLblGoTo0 : AboutControlId::kLblGoTo1;
}

struct Rgb {
    uint8_t red;
    uint8_t green;
    uint8_t blue;
};

// A horizontal line from (left, top) to (right, top) in twips, `pixels` rows thick
// downwards from top whatever the DPI.
struct RuleLine {
    int32_t left;
    int32_t right;
    int32_t top;
    int32_t pixels;
    Rgb colour;
};

// Line1(1) and Line1(0): a gray line one pixel above and left of a white one, an etched
// rule across the dialog above the notice and the OK button.
std::span<const RuleLine> AboutRule();

}  // namespace pendrel
