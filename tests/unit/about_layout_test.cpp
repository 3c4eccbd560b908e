#include "core/about_layout.h"

#include <gtest/gtest.h>

namespace pendrel {
namespace {

// The About dialog's fonts in pixels, rounded to nearest as the Windows font mapper is
// asked for them (the height of MulDiv(points, dpi, 72)).
TEST(AboutFonts, PointSizesBecomeWholePixelsRoundedToNearest) {
    const struct {
        int32_t centipoints;
        int dpi;
        int pixels;
    } cases[] = {
        {2175, 96, 29},   // the title
        {1125, 96, 15},   // the version line
        {900, 96, 12},    // the links
        {2175, 120, 36},  // 36.25
        {2175, 144, 44},  // 43.5 rounds up
        {1125, 144, 23},  // 22.5 rounds up
        {900, 72, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.centipoints << " at " << c.dpi << " DPI");
        EXPECT_EQ(FontPixels(FontChoice{{}, c.centipoints, false, false, 0}, c.dpi), c.pixels);
    }
}

}  // namespace
}  // namespace pendrel
