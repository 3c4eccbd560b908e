#include "core/hotkeys.h"

#include <gtest/gtest.h>

#include <optional>

namespace pendrel {
namespace {

TEST(HotKeyTables, EachListIndexNamesItsKeyAndOtherIndexesNone) {
    constexpr uint8_t kShiftCtrl = kModifierShift | kModifierControl;
    struct Row {
        int16_t index;
        std::optional<KeyChord> start;
        std::optional<KeyChord> stop;
    };
    const Row rows[] = {
        {-1, std::nullopt, std::nullopt},
        {0, KeyChord{kShiftCtrl, "F1"}, KeyChord{kModifierNone, "Escape"}},
        {1, KeyChord{kShiftCtrl, "F2"}, KeyChord{kShiftCtrl, "F5"}},
        {2, KeyChord{kShiftCtrl, "F3"}, KeyChord{kShiftCtrl, "F6"}},
        {3, KeyChord{kShiftCtrl, "F4"}, KeyChord{kShiftCtrl, "F7"}},
        {4, std::nullopt, KeyChord{kShiftCtrl, "F8"}},
        {5, std::nullopt, std::nullopt},
        {32767, std::nullopt, std::nullopt},
        {-32768, std::nullopt, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.index);
        EXPECT_EQ(StartHotKey(row.index), row.start);
        EXPECT_EQ(StopHotKey(row.index), row.stop);
    }
}

}  // namespace
}  // namespace pendrel
