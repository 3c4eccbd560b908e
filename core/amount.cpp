#include "core/amount.h"

namespace pendrel {

std::optional<Amount> AmountFromCount(uint64_t count) {
    if (count > static_cast<uint64_t>(Amount::kMaxWhole)) {
        return std::nullopt;
    }
    return Amount::Whole(static_cast<int64_t>(count));
}

Amount DiskSpaceAmount(bool queried, const DiskCounts& counts, int16_t Sw) {
    if (!queried) {
        return Amount::Whole(-1);
    }
    uint64_t count = 0;
    switch (Sw) {
        case 0:
            count = counts.total;
            break;
        case 1:
            count = counts.freeToCaller;
            break;
        case 2:
            count = counts.totalFree;
            break;
        default:
            return Amount{};
    }
    // A count past the largest amount cannot be converted: the answer is 0, as for any
    // other failure inside the operation.
    return AmountFromCount(count).value_or(Amount{});
}

}  // namespace pendrel
