// The motion's rhythm: the form re-arms its timer from each tick for the time left to the next
// deadline, run here against timers as coarse as a stock Windows clock and as fine as 1 ms.
#include "core/tick_schedule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "form_fakes.h"

namespace pendrel {
namespace {

using namespace std::chrono_literals;
using Duration = std::chrono::steady_clock::duration;

constexpr Duration kPeriod = 50ms;

// How a system runs the view's timer: armed for a delay, it is due that delay later but fires
// only on the first tick of its clock at or after that moment, and the handler reads the
// clock `latency` after the firing (a message loop that had other work first). Left alone it
// is due again a delay after it fired, or on its grid a delay after it was due (a timer that
// waits in whole milliseconds, rounded up, fires on a 1 ms clock).
struct TimerKind {
    const char* name;
    Duration granularity;
    Duration latency;
    TimerPace pace = TimerPace::kFromEachFiring;
};

constexpr TimerKind kTimerKinds[] = {
    {"15.625 ms clock", 15625us, 0ns},
    {"15.625 ms clock, busy loop", 15625us, 700us},
    {"15.625 ms clock, loop busy for 5 ms", 15625us, 5ms},
    {"1 ms clock", 1ms, 0ns},
    {"1 ms clock, busy loop", 1ms, 300us},
    {"1 ms clock, on its grid", 1ms, 0ns, TimerPace::kOnItsGrid},
    {"1 ms clock, on its grid, busy loop", 1ms, 700us, TimerPace::kOnItsGrid},
    {"15.625 ms clock, on its grid, loop busy for 5 ms", 15625us, 5ms, TimerPace::kOnItsGrid},
};

double Ms(Duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// The form on a fake clock, its timer run as `kind` runs one. Each handled tick is a move; the
// moment it was handled at goes to `ticks`.
class TimerLoop : public FormFixture {
public:
    explicit TimerLoop(TimerKind kind) : m_kind(kind) {
        // Anywhere between two ticks of either clock.
        clock.now = TickTime{} + 3600s + 3700us;
        view.timerPace = kind.pace;
        form.Form_Load();
        view.state.selection[ListId::kDirection] = kMoveHorizontal;
        view.state.selection[ListId::kSpeed] = 0;
    }

    std::vector<TickTime> ticks;

    void Start() {
        form.mnuExeMouse_Click(0);
        NoteArming();
    }
    void Stop() {
        form.mnuExeMouse_Click(1);
        NoteArming();
    }

    // Runs the message loop until the clock reaches `until` or `count` ticks in all were
    // handled, whichever comes first.
    void Run(TickTime until, size_t count = SIZE_MAX) {
        while (ticks.size() < count) {
            if (!view.state.timer) {
                if (until != TickTime::max()) {
                    clock.now = std::max(clock.now, until);
                }
                return;
            }
            const TickTime fires = ClockTickAtOrAfter(m_armedAt + m_delay);
            // A timer that fired while the thread was busy is handled once it is free.
            const TickTime handled = std::max(fires + m_kind.latency, m_busyUntil);
            if (handled > until) {
                clock.now = until;
                return;
            }
            clock.now = handled;
            if (m_kind.pace == TimerPace::kFromEachFiring) {
                m_armedAt = fires;
            } else {
                // A grid a whole delay behind is laid again from the moment it is seen.
                m_armedAt += m_delay;
                if (m_armedAt + m_delay < handled) {
                    m_armedAt = handled;
                }
            }
            ticks.push_back(handled);
            form.Timer1_Timer();
            NoteArming();
        }
    }
    void RunFor(Duration d) { Run(clock.now + d); }
    void RunTicks(size_t count) { Run(TickTime::max(), ticks.size() + count); }

    // The thread does something else for a while (a program it waits for): no message is
    // handled meanwhile.
    void Stall(Duration d) { m_busyUntil = clock.now + d; }

private:
    TickTime ClockTickAtOrAfter(TickTime t) const {
        const auto since = t.time_since_epoch();
        const auto count = (since + m_kind.granularity - Duration{1}) / m_kind.granularity;
        return TickTime{} + count * m_kind.granularity;
    }

    // The form armed the timer (again) at the present moment.
    void NoteArming() {
        if (view.arms.size() != m_seenArms) {
            m_seenArms = view.arms.size();
            m_armedAt = clock.now;
            m_delay = std::chrono::milliseconds(view.arms.back());
        }
    }

    TimerKind m_kind;
    size_t m_seenArms = 0;
    TickTime m_armedAt{};
    Duration m_delay{};
    TickTime m_busyUntil{};
};

// The slack a tick may have behind its deadline on that timer: one tick of its clock, the
// millisecond the delay is rounded up to, and the loop's latency.
Duration Slack(TimerKind kind) {
    return kind.granularity + 1ms + kind.latency;
}

// A tick on time for `deadline` on that timer: not ahead of it, and behind it by less than its
// slack. In milliseconds from `origin`, which is what a failure shows.
void ExpectOnTime(TickTime tick, TickTime origin, TickTime deadline, TimerKind kind) {
    EXPECT_GE(Ms(tick - origin), Ms(deadline - origin));
    EXPECT_LT(Ms(tick - origin), Ms(deadline + Slack(kind) - origin));
}

TEST(TickScheduleTest, MeanPeriodIsFiftyMillisecondsWhateverTheTimersGranularity) {
    for (size_t row = 0; row < std::size(kTimerKinds); ++row) {
        const TimerKind& kind = kTimerKinds[row];
        SCOPED_TRACE(kind.name);
        TimerLoop loop(kind);
        const TickTime start = loop.clock.now;
        loop.Start();
        loop.RunTicks(1000);

        ASSERT_EQ(loop.ticks.size(), 1000u);
        ASSERT_EQ(loop.desktop.writes.size(), 1000u) << "every tick moves the pointer";
        const double mean = Ms(loop.ticks.back() - start) / 1000.0;
        EXPECT_NEAR(mean, 50.0, 0.5);
        // The figures, for whoever compares timers: in the XML report.
        testing::Test::RecordProperty("mean_period_ms_" + std::to_string(row),
                                      std::to_string(mean));
        // No single period is stretched by more than the timer's own slack.
        for (size_t i = 1; i < loop.ticks.size(); ++i) {
            ASSERT_LT(Ms(loop.ticks[i] - loop.ticks[i - 1]), Ms(kPeriod + Slack(kind)))
                << "tick " << i;
        }
    }
}

// A thread held up for 300 ms (a program it waited for) gets one move when it is free, no
// burst of the moves it missed, and then the deadlines it had before.
TEST(TickScheduleTest, AStallGivesOneMoveAndThenTheOldRhythm) {
    for (const TimerKind& kind : kTimerKinds) {
        SCOPED_TRACE(kind.name);
        TimerLoop loop(kind);
        const TickTime start = loop.clock.now;
        loop.Start();
        loop.RunTicks(10);
        loop.Stall(300ms);
        const TickTime free = loop.clock.now + 300ms;
        loop.RunTicks(11);

        ASSERT_EQ(loop.ticks.size(), 21u);
        EXPECT_EQ(Ms(loop.ticks[10] - start), Ms(free - start))
            << "one move as soon as the thread is free";
        // The first deadline after that, and every one after it, on the grid from Start.
        const auto next = (free - start) / kPeriod + 1;
        for (size_t i = 11; i < loop.ticks.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "tick " << i);
            const TickTime deadline = start + (next + static_cast<int64_t>(i - 11)) * kPeriod;
            ExpectOnTime(loop.ticks[i], start, deadline, kind);
        }
    }
}

// Start while running keeps the deadlines; Stop and a later Start begin new ones.
TEST(TickScheduleTest, StopAndStartBeginANewScheduleAndAStartWhileRunningKeepsIt) {
    for (const TimerKind& kind : kTimerKinds) {
        SCOPED_TRACE(kind.name);
        TimerLoop loop(kind);
        const TickTime first = loop.clock.now;
        loop.Start();
        EXPECT_EQ(loop.view.arms, (std::vector<int32_t>{50})) << "the first tick one period on";
        loop.RunFor(170ms);
        ASSERT_EQ(loop.ticks.size(), 3u);
        const size_t arms = loop.view.arms.size();
        loop.form.S_HotKey(0);  // the start key again
        EXPECT_EQ(loop.view.arms.size(), arms) << "the timer is left as it was";
        loop.RunTicks(3);
        for (size_t i = 3; i < 6; ++i) {
            SCOPED_TRACE(testing::Message() << "tick " << i);
            const TickTime deadline = first + static_cast<int64_t>(i + 1) * kPeriod;
            ExpectOnTime(loop.ticks[i], first, deadline, kind);
        }

        loop.Stop();
        loop.RunFor(1s);
        EXPECT_EQ(loop.ticks.size(), 6u) << "no tick while stopped";

        loop.RunFor(13ms + 300us);  // off the old grid
        const TickTime second = loop.clock.now;
        loop.Start();
        EXPECT_EQ(loop.view.arms.back(), 50);
        loop.RunTicks(4);
        for (size_t i = 6; i < 10; ++i) {
            SCOPED_TRACE(testing::Message() << "tick " << i);
            const TickTime deadline = second + static_cast<int64_t>(i - 5) * kPeriod;
            ExpectOnTime(loop.ticks[i], second, deadline, kind);
        }
    }
}

// What each tick arms the timer with, the ticks coming at the given times from Start: the time
// left to the next deadline, rounded up to the millisecond, and never the deadline that is due
// right now (that would be a second move straight after this one); nothing while the timer is
// armed for a whole period and the tick came within a millisecond of the deadline it was armed
// for, since the timer then fires on the next one by itself.
TEST(TickScheduleTest, ATickArmsTheTimerForTheNextDeadlineUnlessItFiresThereByItself) {
    constexpr std::optional<std::chrono::milliseconds> kLeftAlone;
    struct Step {
        Duration at;
        std::optional<std::chrono::milliseconds> armed;
    };
    constexpr TimerPace kFromEachFiring = TimerPace::kFromEachFiring;
    constexpr TimerPace kOnItsGrid = TimerPace::kOnItsGrid;
    const struct {
        const char* name;
        TimerPace pace;
        std::vector<Step> steps;
    } cases[] = {
        {"on time",
         kFromEachFiring,
         {{50ms, kLeftAlone}, {100300us, kLeftAlone}, {150999us, kLeftAlone}}},
        {"a millisecond late, then on time",
         kFromEachFiring,
         {{51ms, 49ms}, {100ms, 50ms}, {150200us, kLeftAlone}}},
        {"on a 15.625 ms clock",
         kFromEachFiring,
         {{62500us, 38ms}, {109375us, 41ms}, {156250us, 44ms}}},
        {"just before the next deadline", kFromEachFiring, {{99900us, 1ms}, {100500us, 50ms}}},
        {"a whole period late", kFromEachFiring, {{100ms, 50ms}, {150ms, kLeftAlone}}},
        {"a period and a microsecond late", kFromEachFiring, {{100001us, 50ms}}},
        {"held up for 300 ms", kFromEachFiring, {{350ms, 50ms}, {400200us, kLeftAlone}}},
        {"held up for 310 ms", kFromEachFiring, {{360ms, 40ms}, {400ms, 50ms}}},
        {"on its grid, up to a period late",
         kOnItsGrid,
         {{51500us, kLeftAlone}, {115625us, kLeftAlone}, {199900us, kLeftAlone}}},
        {"on its grid, a whole period late", kOnItsGrid, {{100ms, 50ms}, {151ms, kLeftAlone}}},
        {"on its grid, held up for 310 ms",
         kOnItsGrid,
         {{360ms, 40ms}, {400ms, 50ms}, {451ms, kLeftAlone}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TickSchedule schedule(50ms);
        const TickTime start = TickTime{} + 1h;
        ASSERT_EQ(schedule.Start(start), 50ms);
        for (const Step& step : c.steps) {
            SCOPED_TRACE(testing::Message() << "tick at " << Ms(step.at) << " ms");
            EXPECT_EQ(schedule.Tick(start + step.at, c.pace), step.armed);
        }
    }
}

// A timer that fires on time, or one that keeps its grid however late the loop gets to it, is
// armed at Start and never again, and the moves keep the rhythm.
TEST(TickScheduleTest, ATimerThatFiresOnItsDeadlinesByItselfIsArmedOnce) {
    const TimerKind kinds[] = {
        {"1 ms clock", 1ms, 0ns},
        {"1 ms clock, on its grid, loop busy for 5 ms", 1ms, 5ms, TimerPace::kOnItsGrid},
    };
    for (const TimerKind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        TimerLoop loop(kind);
        const TickTime start = loop.clock.now;
        loop.Start();
        loop.RunTicks(200);

        EXPECT_EQ(loop.view.arms, (std::vector<int32_t>{50}));
        ASSERT_EQ(loop.ticks.size(), 200u);
        for (size_t i = 0; i < loop.ticks.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "tick " << i);
            ExpectOnTime(loop.ticks[i], start, start + static_cast<int64_t>(i + 1) * kPeriod, kind);
        }
    }
}

}  // namespace
}  // namespace pendrel
