#include "help/about_bands.h"

#include <algorithm>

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

}  // namespace pendrel
