// What the KDE backends decide without a desktop: the keys' numbers as KGlobalAccel keeps
// them, and which reports of the pointer count.
#include <gtest/gtest.h>

#include <QKeySequence>
#include <QString>
#include <QVariant>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "core/hotkeys.h"
#include "qt/global_keys_kde.h"
#include "qt/kwin_cursor_kde.h"

namespace pendrel {
namespace {

// Each list key against Qt's own reading of its name, the number KGlobalAccel's settings
// write as that name.
TEST(KdeKeyCode, EveryListKeyIsTheNumberQtGivesItsName) {
    struct Row {
        std::optional<KeyChord> chord;
        const char* name;
    };
    const Row rows[] = {
        {StartHotKey(0), "Ctrl+Shift+F1"},
        {StartHotKey(1), "Ctrl+Shift+F2"},
        {StartHotKey(2), "Ctrl+Shift+F3"},
        {StartHotKey(3), "Ctrl+Shift+F4"},
        {StopHotKey(0), "Esc"},
        {StopHotKey(1), "Ctrl+Shift+F5"},
        {StopHotKey(2), "Ctrl+Shift+F6"},
        {StopHotKey(3), "Ctrl+Shift+F7"},
        {StopHotKey(4), "Ctrl+Shift+F8"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(row.chord);
        const QKeySequence sequence = QKeySequence::fromString(QString::fromLatin1(row.name));
        ASSERT_EQ(sequence.count(), 1);
        EXPECT_EQ(KdeKeyCode(*row.chord), sequence[0].toCombined());
    }
    EXPECT_EQ(KdeKeyCode({kModifierShift, FunctionKey(35)}),
              QKeySequence::fromString(QStringLiteral("Shift+F35"))[0].toCombined());
    EXPECT_EQ(KdeKeyCode({kModifierShift, FunctionKey(36)}), std::nullopt) << "past Qt's F35";
}

TEST(ReportedPosition, TakesTwoWholeNumbersAndNothingElse) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Row {
        const char* what;
        QList<QVariant> arguments;
        std::optional<Point> expected;
    };
    const Row rows[] = {
        {"two int32, as KWin 5.27 sends them", {511, 383}, Point{511, 383}},
        {"negative, left of the primary screen", {-1920, -5}, Point{-1920, -5}},
        {"whole doubles", {100.0, 200.0}, Point{100, 200}},
        {"64-bit and unsigned integers", {qlonglong{7}, 8u}, Point{7, 8}},
        {"a fraction", {100.5, 200.0}, std::nullopt},
        {"not a number", {nan, 1}, std::nullopt},
        {"infinity", {1, std::numeric_limits<double>::infinity()}, std::nullopt},
        {"past int32", {qlonglong{1} << 31, 0}, std::nullopt},
        {"past int32 as a double", {-2147483649.0, 0}, std::nullopt},
        {"past qlonglong, unsigned", {~qulonglong{0}, 0}, std::nullopt},
        {"numbers as text", {QStringLiteral("5"), QStringLiteral("6")}, std::nullopt},
        {"booleans", {true, false}, std::nullopt},
        {"one number", {5}, std::nullopt},
        {"three numbers", {5, 6, 7}, std::nullopt},
        {"nothing", {}, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(ReportedPosition(row.arguments), row.expected);
    }
}

}  // namespace
}  // namespace pendrel
