#include "core/about_bands.h"

#include <algorithm>

#include "core/twips.h"

namespace pendrel {

std::vector<Band> BackgroundBands(int32_t clientHeight) {
    std::vector<Band> bands;
    bands.reserve(kBandLastBlue - kBandFirstBlue + 2);
    for (int blue = kBandFirstBlue; blue <= kBandLastBlue; ++blue) {
        const int32_t top = (blue - kBandFirstBlue) * kBandHeight;
        bands.push_back({top, top + kBandHeight, blue});
    }
    // At 96 DPI the client ends inside the bands, but at higher DPI (360 rows at 144 DPI) it
    // reaches below them, and those rows would stay unpainted: the last band goes on down to
    // the bottom.
    if (clientHeight > kBandRows) {
        bands.push_back({kBandRows, clientHeight, kBandLastBlue});
    }
    return bands;
}

int BandBlue(int32_t row) {
    return std::min(kBandLastBlue, kBandFirstBlue + row / kBandHeight);
}

std::vector<FilledRect> AboutBackground(int32_t width, int32_t height, int dpi) {
    std::vector<FilledRect> picture;
    for (const Band& band : BackgroundBands(height)) {
        picture.push_back(
            {0, band.top, width, band.bottom, Rgb{0, 0, static_cast<uint8_t>(band.blue)}});
    }
    for (const RuleLine& line : AboutRule()) {
        // Thick in pixels whatever the DPI: an etched line stays crisp.
        const int32_t top = TwipsToPixels(line.top, dpi);
        picture.push_back({TwipsToPixels(line.left, dpi), top, TwipsToPixels(line.right, dpi),
                           top + line.pixels, line.colour});
    }
    return picture;
}

}  // namespace pendrel
