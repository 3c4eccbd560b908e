#pragma once

#include <cstdint>
#include <vector>

#include "core/about_layout.h"

namespace pendrel {

// The About dialog's background: horizontal bands from dark blue at the top to full blue,
// one blue level lighter every two pixel rows.
inline constexpr int kBandFirstBlue = 100;
inline constexpr int kBandLastBlue = 255;
inline constexpr int32_t kBandHeight = 2;  // pixels
// Rows covered by the bands proper: 156 levels of two rows each.
inline constexpr int32_t kBandRows = (kBandLastBlue - kBandFirstBlue + 1) * kBandHeight;

// Rows top to bottom - 1 of the client area, filled across its whole width in one blue level.
struct Band {
    int32_t top;
    int32_t bottom;
    int blue;
    friend bool operator==(const Band&, const Band&) = default;
};

// The bands to paint for a client area `clientHeight` pixels tall, in painting order: each
// later band lies on top of the ones before it.
std::vector<Band> BackgroundBands(int32_t clientHeight);

// The blue level (0 to 255) that client row `row` (0 = the top row) shows.
int BandBlue(int32_t row);

// A rectangle of pixels, right and bottom exclusive, filled with one colour.
struct FilledRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
    Rgb colour;
};

// The whole background of the About dialog's client area, `width` by `height` pixels at
// `dpi`: the bands, then the etched rule, in painting order. Front ends fill these and
// keep the picture.
std::vector<FilledRect> AboutBackground(int32_t width, int32_t height, int dpi);

}  // namespace pendrel
