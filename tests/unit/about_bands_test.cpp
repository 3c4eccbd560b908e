#include "core/about_bands.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace pendrel {
namespace {

TEST(AboutBands, EachRowShowsItsBandsBlue) {
    const struct {
        const char* what;
        int32_t row;
        int blue;
    } cases[] = {
        {"the top row is the darkest band", 0, 100},
        {"the first band is two rows tall", 1, 100},
        {"the third row starts the next level", 2, 101},
        {"", 3, 101},
        {"the bottom row at 15 twips per pixel (240 rows)", 239, 219},
        {"the bottom row at 12 twips per pixel (300 rows)", 299, 249},
        {"the last two-row band before full blue", 309, 254},
        {"full blue from row 310", 310, 255},
        {"", 311, 255},
        {"below the bands (a taller client) the last band goes on", 312, 255},
        {"the bottom row at 144 DPI (360 rows)", 359, 255},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.row << ": " << c.what);
        EXPECT_EQ(BandBlue(c.row), c.blue);
    }
}

// Painting the bands in their order must give every client row the colour BandBlue names,
// and leave no row unpainted, at the client heights of 96, 120 and 144 DPI.
TEST(AboutBands, PaintedInOrderTheyCoverTheClientWithBandBlue) {
    for (int32_t height : {240, 300, 360}) {
        SCOPED_TRACE(testing::Message() << "client " << height << " rows");
        std::vector<std::optional<int>> rows(static_cast<size_t>(height));
        for (const Band& band : BackgroundBands(height)) {
            ASSERT_LT(band.top, band.bottom);
            for (int32_t row = band.top; row < band.bottom && row < height; ++row) {
                rows[static_cast<size_t>(row)] = band.blue;
            }
        }
        for (int32_t row = 0; row < height; ++row) {
            SCOPED_TRACE(testing::Message() << "row " << row);
            ASSERT_TRUE(rows[static_cast<size_t>(row)].has_value()) << "left unpainted";
            EXPECT_EQ(*rows[static_cast<size_t>(row)], BandBlue(row));
        }
    }
}

}  // namespace
}  // namespace pendrel
