#include "qt/session_end_qt.h"

#include <QTest>

#include <gtest/gtest.h>

#include <csignal>

namespace pendrel {
namespace {

// Each signal that tells the program to stop reaches the event loop as one call of the
// ending, outside the handler; without a SessionEnd the signals act as they did before.
TEST(SessionEndTest, EachStopSignalEndsOnceThroughTheEventLoop) {
    struct sigaction before {};
    sigaction(SIGTERM, nullptr, &before);
    {
        int ended = 0;
        SessionEnd sessionEnd([&ended] { ++ended; });
        for (const int signal : SessionEnd::kSignals) {
            SCOPED_TRACE(signal);
            ended = 0;
            // Twice before the loop runs: the ending is asked for, not counted.
            std::raise(signal);
            std::raise(signal);
            EXPECT_EQ(ended, 0) << "never inside the handler";
            EXPECT_TRUE(QTest::qWaitFor([&] { return ended > 0; }, 2000));
            QTest::qWait(50);
            EXPECT_EQ(ended, 1);
        }
    }
    struct sigaction after {};
    sigaction(SIGTERM, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler) << "the earlier handler is back";
}

}  // namespace
}  // namespace pendrel
