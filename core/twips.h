#pragma once

#include <cstdint>

namespace pendrel {

// The forms are laid out in twips, 1/1440 inch: 15 twips a pixel at 96 DPI.
inline constexpr int kTwipsPerInch = 1440;

// Twips to pixels at the given dots per inch, rounded to nearest.
constexpr int TwipsToPixels(int32_t twips, int dpi) {
    return static_cast<int>((static_cast<int64_t>(twips) * dpi + kTwipsPerInch / 2) /
                            kTwipsPerInch);
}

}  // namespace pendrel
