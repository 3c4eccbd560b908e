#pragma once

#include <windows.h>

#include <cstdint>

#include "platform/handles_win.h"

namespace pendrel {

inline constexpr int kTwipsPerInch = 1440;

// Twips to pixels at the given DPI (15 twips per pixel at 96 DPI), rounded to nearest.
constexpr int TwipsToPixels(int32_t twips, UINT dpi) {
    return static_cast<int>((static_cast<int64_t>(twips) * dpi + kTwipsPerInch / 2) /
                            kTwipsPerInch);
}

// The system's message font at the given DPI: what dialogs and message boxes use.
UniqueFont CreateMessageFont(UINT dpi);

}  // namespace pendrel
