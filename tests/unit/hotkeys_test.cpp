#include "core/hotkeys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <vector>

#include "core/key_dispatch.h"
#include "core/main_layout.h"
#include "core/option_lists.h"

namespace pendrel {
namespace {

constexpr uint8_t kShiftCtrl = kModifierShift | kModifierControl;

TEST(HotKeyTables, EachListIndexNamesItsKeyAndOtherIndexesNone) {
    struct Row {
        int16_t index;
        std::optional<KeyChord> start;
        std::optional<KeyChord> stop;
    };
    const Row rows[] = {
        {-1, std::nullopt, std::nullopt},
        {0, KeyChord{kShiftCtrl, FunctionKey(1)}, KeyChord{kModifierNone, kEscapeKey}},
        {1, KeyChord{kShiftCtrl, FunctionKey(2)}, KeyChord{kShiftCtrl, FunctionKey(5)}},
        {2, KeyChord{kShiftCtrl, FunctionKey(3)}, KeyChord{kShiftCtrl, FunctionKey(6)}},
        {3, KeyChord{kShiftCtrl, FunctionKey(4)}, KeyChord{kShiftCtrl, FunctionKey(7)}},
        {4, std::nullopt, KeyChord{kShiftCtrl, FunctionKey(8)}},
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

// Every item a key list shows has its key, and no index past them has one.
TEST(HotKeyTables, HoldOneKeyForEachItemOfTheirList) {
    const auto items = [](ListId list) { return static_cast<int16_t>(ListItems(list).size()); };
    for (int16_t i = 0; i < items(ListId::kStartKey); ++i) {
        EXPECT_TRUE(StartHotKey(i)) << "start item " << i;
    }
    EXPECT_FALSE(StartHotKey(items(ListId::kStartKey)));
    for (int16_t i = 0; i < items(ListId::kStopKey); ++i) {
        EXPECT_TRUE(StopHotKey(i)) << "stop item " << i;
    }
    EXPECT_FALSE(StopHotKey(items(ListId::kStopKey)));
}

// A platform's numbers chosen so that every bit and offset shows.
constexpr PlatformKeyCodes kCodes{0x100, 0x400, 27, 1000, 12};

TEST(TranslateChord, MapsModifiersAndKeysToThePlatformsNumbers) {
    struct Row {
        KeyChord chord;
        std::optional<PlatformChord> expected;
    };
    const Row rows[] = {
        {{kModifierNone, kEscapeKey}, PlatformChord{0, 27}},
        {{kModifierShift, kEscapeKey}, PlatformChord{0x100, 27}},
        {{kModifierControl, kEscapeKey}, PlatformChord{0x400, 27}},
        {{kShiftCtrl, FunctionKey(1)}, PlatformChord{0x500, 1000}},
        {{kShiftCtrl, FunctionKey(8)}, PlatformChord{0x500, 1007}},
        {{kModifierNone, FunctionKey(12)}, PlatformChord{0, 1011}},
        // Keys the platform does not have are not taken.
        {{kShiftCtrl, FunctionKey(13)}, std::nullopt},
        {{kShiftCtrl, FunctionKey(0)}, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message()
                     << int{row.chord.modifiers} << " " << int{row.chord.key.number});
        EXPECT_EQ(TranslateChord(row.chord, kCodes), row.expected);
    }
}

// Presses again from inside each handling, as a press that arrives in a nested event loop.
struct PressingTarget final : HotKeyTarget {
    KeyDispatch* dispatch = nullptr;
    std::vector<int16_t> modes;
    std::vector<bool> innerHandedOn;
    int depth = 0;
    int maxDepth = 0;
    bool throwOnce = false;
    void S_HotKey(int16_t intMode) override {
        modes.push_back(intMode);
        EXPECT_TRUE(dispatch->Handling());
        maxDepth = std::max(maxDepth, ++depth);
        if (depth == 1) {
            innerHandedOn.push_back(dispatch->Press(kStopKeyMode));
        }
        --depth;
        if (throwOnce) {
            throwOnce = false;
            throw std::runtime_error("handler failed");
        }
    }
};

TEST(KeyDispatch, HandsPressesOnOneAtATimeAndEndsEachHandling) {
    KeyDispatch dispatch;
    PressingTarget target;
    target.dispatch = &dispatch;
    int ended = 0;
    dispatch.SetAfterHandling([&] {
        EXPECT_FALSE(dispatch.Handling()) << "the handling is over first";
        ++ended;
    });

    EXPECT_FALSE(dispatch.Press(kStartKeyMode)) << "no target yet";
    EXPECT_EQ(ended, 0);

    dispatch.SetTarget(&target);
    EXPECT_TRUE(dispatch.Press(kStartKeyMode));
    EXPECT_TRUE(dispatch.Press(kStopKeyMode));
    EXPECT_EQ(target.modes, (std::vector<int16_t>{kStartKeyMode, kStopKeyMode}));
    EXPECT_EQ(target.innerHandedOn, (std::vector<bool>{false, false})) << "never one inside";
    EXPECT_EQ(target.maxDepth, 1);
    EXPECT_EQ(ended, 2);

    // A handling that throws has ended all the same, and the next press is handed on.
    target.throwOnce = true;
    EXPECT_THROW(dispatch.Press(kStartKeyMode), std::runtime_error);
    EXPECT_FALSE(dispatch.Handling());
    EXPECT_EQ(ended, 3);
    EXPECT_TRUE(dispatch.Press(kStartKeyMode));
    EXPECT_EQ(target.modes.size(), 4u);
}

// The names a desktop lists the two keys by are the Run menu's items, without "(&S)".
TEST(KeyActionName, IsTheRunMenusWordsWithoutTheAccessKey) {
    struct Row {
        int16_t mode;
        const char* name;
    };
    const Row rows[] = {
        {kStartKeyMode, "マウス移動開始"},
        {kStopKeyMode, "マウス移動終了"},
        {-1, ""},
        {2, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mode);
        EXPECT_EQ(KeyActionName(row.mode), row.name);
    }
}

}  // namespace
}  // namespace pendrel
