#include "hotkeys/hotkeys.h"

#include <gtest/gtest.h>

#include <optional>

namespace pendrel {
namespace {

TEST(HotKeyTables, EachListIndexNamesItsKeyAndOtherIndexesNone) {
    constexpr uint32_t kShiftCtrl = 0x0004 | 0x0002;
    struct Row {
        int16_t index;
        std::optional<HotKey> start;
        std::optional<HotKey> stop;
    };
    const Row rows[] = {
        {-1, std::nullopt, std::nullopt},
        {0, HotKey{kShiftCtrl, 0x70}, HotKey{0, 0x1B}},  // F1; Escape with no modifier
        {1, HotKey{kShiftCtrl, 0x71}, HotKey{kShiftCtrl, 0x74}},
        {2, HotKey{kShiftCtrl, 0x72}, HotKey{kShiftCtrl, 0x75}},
        {3, HotKey{kShiftCtrl, 0x73}, HotKey{kShiftCtrl, 0x76}},
        {4, std::nullopt, HotKey{kShiftCtrl, 0x77}},  // F8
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

TEST(HotKeyMode, IdentifiersAreTheAtomsWidenedWithTheirSign) {
    g_intHotKeyStart = static_cast<int16_t>(0xC012);
    g_intHotKeyStop = static_cast<int16_t>(0xC013);
    EXPECT_EQ(WidenHotKeyId(g_intHotKeyStart), -16366);

    EXPECT_EQ(HotKeyMode(-16366), 0);
    EXPECT_EQ(HotKeyMode(-16365), 1);
    // The same atom read without its sign is another identifier.
    EXPECT_EQ(HotKeyMode(0xC012), std::nullopt);
    EXPECT_EQ(HotKeyMode(0), std::nullopt);
    EXPECT_EQ(HotKeyMode(-1), std::nullopt);
}

}  // namespace
}  // namespace pendrel
