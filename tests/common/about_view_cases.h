// The About dialog's window contract as tables of cases: what a view makes when the form asks
// for a control, and what it tells the form when the user acts. The Win32 tests run them
// against frmAbout's window under Wine, the Linux view tests against the Qt dialog: both
// windows must answer the same.
// Portable on purpose: no platform headers, only the standard library and the core.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "core/ports/about_view.h"

namespace pendrel::about_view_cases {

// A control the form asks for, at a place in client pixels, with a font.
struct ControlCase {
    const char* name;
    AboutControlLook look;
    PixelRect rect;
    ScreenFont font;  // no families: the dialog's default font
};

inline constexpr std::string_view kGothic[] = {"ＭＳ Ｐゴシック", "MS PGothic", "IPAPGothic",
                                               "Noto Sans CJK JP", "VL PGothic"};

// Every kind of control with each look it can have; every text fits its place on one line.
// Each row takes a control slot of its own.
inline constexpr ControlCase kControlCases[] = {
    {"the default button, the only tab stop",
     {AboutControlId::kCmdOK, AboutControlKind::kButton, "OK", AboutAlign::kCentre,
      AboutColour::kToolkit, false, false, AboutPointer::kArrow, true, true, 0},
     {236, 200, 84, 23},
     {}},
    {"a picture with a border, stretched",
     {AboutControlId::kImage1, AboutControlKind::kPicture, "", AboutAlign::kLeft,
      AboutColour::kToolkit, false, true, AboutPointer::kArrow, false, false, 32},
     {20, 12, 39, 35},
     {}},
    {"a label in the highlight text colour, left, wrapping, in a font of its own",
     {AboutControlId::kLblTitle, AboutControlKind::kLabel, "ペンドレル", AboutAlign::kLeft,
      AboutColour::kHighlightText, true, false, AboutPointer::kArrow, false, false, 0},
     {72, 16, 227, 32},
     {kGothic, 29, true, false, 128}},
    {"a label in the default font, centred, wrapping",
     {AboutControlId::kLbl00, AboutControlKind::kLabel, "Ver 1.0.1", AboutAlign::kCentre,
      AboutColour::kHighlightText, true, false, AboutPointer::kArrow, false, false, 0},
     {72, 60, 200, 22},
     {}},
    {"a white link, centred, on one line, with the hand, bold and underlined",
     {AboutControlId::kLblGoTo0, AboutControlKind::kLink, "pendrel@example.org",
      AboutAlign::kCentre, AboutColour::kWhite, false, false, AboutPointer::kHand, false, false, 0},
     {72, 132, 197, 17},
     {kGothic, 12, true, true, 128}},
    {"a white link, left, in a regular font",
     {AboutControlId::kLblGoTo1, AboutControlKind::kLink, "https://pendrel.example.org/",
      AboutAlign::kLeft, AboutColour::kWhite, false, false, AboutPointer::kHand, false, false, 0},
     {16, 152, 305, 21},
     {kGothic, 15, false, false, 128}},
};

// What the window tells its form.
enum class Input {
    kClick,                    // pressed and released over the control with the left button
    kPressThenReleaseOutside,  // pressed over it, let go outside it
    kEnter,                    // to the control that has the focus
    kEscape,
    kCloseBox,  // the close box, as the desktop reports it
};

struct InputCase {
    const char* name;
    Input input;
    AboutControlId on;        // the control clicked
    std::string_view events;  // what the form heard, one line an event
};

inline constexpr InputCase kInputCases[] = {
    {"a click on a link", Input::kClick, AboutControlId::kLblGoTo0, "clicked 5\n"},
    {"a click on the other link", Input::kClick, AboutControlId::kLblGoTo1, "clicked 6\n"},
    {"a press on a link let go outside it", Input::kPressThenReleaseOutside,
     AboutControlId::kLblGoTo0, ""},
    {"a click on a label that takes no clicks", Input::kClick, AboutControlId::kLblTitle, ""},
    {"a click on the picture", Input::kClick, AboutControlId::kImage1, ""},
    {"a click on the button", Input::kClick, AboutControlId::kCmdOK, "clicked 0\n"},
    {"Enter, with the focus on the button: the key only, no click besides", Input::kEnter,
     AboutControlId::kCmdOK, "key enter\n"},
    {"Escape", Input::kEscape, AboutControlId::kCmdOK, "key escape\n"},
    {"the close box: the form is asked, the window stays", Input::kCloseBox, AboutControlId::kCmdOK,
     "query unload\n"},
};

// The client the contract asks for, and where its frame goes.
inline constexpr int32_t kClientWidth = 330;
inline constexpr int32_t kClientHeight = 240;
inline constexpr Point kFrameAt{200, 150};

// The kept picture: cells of 4 device pixels, each its own colour, so that a picture shown
// shifted, scaled or cut shows at the cells' edges.
inline constexpr int32_t kCell = 4;
constexpr Rgb CellColour(int32_t x, int32_t y) {
    const int32_t column = x / kCell;
    const int32_t row = y / kCell;
    return Rgb{static_cast<uint8_t>(column * 3 % 256), static_cast<uint8_t>(row * 5 % 256),
               static_cast<uint8_t>(128 + (column + row) % 2 * 64)};
}

}  // namespace pendrel::about_view_cases
