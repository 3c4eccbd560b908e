#pragma once

#include <cstdint>
#include <optional>

namespace pendrel {

// A fixed-point decimal with four places: the stored integer counts ten-thousandths.
struct Amount {
    int64_t tenThousandths = 0;

    static constexpr int64_t kScale = 10'000;
    // The largest whole number an amount holds.
    static constexpr int64_t kMaxWhole = INT64_MAX / kScale;  // 922,337,203,685,477

    static constexpr Amount Whole(int64_t value) { return Amount{value * kScale}; }
    friend bool operator==(const Amount&, const Amount&) = default;
};

// A count of bytes as an amount; nothing when it is too large to be held.
std::optional<Amount> AmountFromCount(uint64_t count);

// F_GetDiskFreeSpace2's answer from the platform's three counts: -1 when the query failed,
// 0 for a selector outside 0 to 2 or a count too large to hold, else the selected count
// (0 total bytes, 1 free bytes for the caller, 2 free bytes on the disk).
struct DiskCounts {
    uint64_t freeToCaller;
    uint64_t total;
    uint64_t totalFree;
};
Amount DiskSpaceAmount(bool queried, const DiskCounts& counts, int16_t Sw);

}  // namespace pendrel
