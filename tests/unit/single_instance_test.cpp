// One running copy per desktop session: the decision a start takes before its form loads,
// and what the running copy does when another start asks it to come forward.
#include "core/single_instance.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "form_fakes.h"

namespace pendrel {
namespace {

using namespace std::chrono_literals;

// Time that passes only when the start waits, or when an ask takes it.
class FakeClock final : public StartClock {
public:
    std::chrono::milliseconds now{0};
    int pauses = 0;
    std::chrono::milliseconds Elapsed() const override { return now; }
    void Pause(std::chrono::milliseconds time) override {
        ++pauses;
        now += time;
    }
};

// Answers as scripted, one per call; the last answer repeats. Each ask takes `askTime`.
class ScriptedGate final : public InstanceGate {
public:
    explicit ScriptedGate(FakeClock& clock) : m_clock(clock) {}
    std::vector<GateClaim> claims;
    std::vector<bool> answers;
    std::chrono::milliseconds askTime{0};
    int claimCalls = 0;
    int askCalls = 0;

    std::vector<GateRequest> asked;

    GateClaim Claim() override { return Next(claims, claimCalls); }
    bool Ask(GateRequest request) override {
        asked.push_back(request);
        m_clock.now += askTime;
        return Next(answers, askCalls);
    }

private:
    template <typename T>
    static T Next(const std::vector<T>& script, int& calls) {
        const size_t at = static_cast<size_t>(calls++);
        return script.at(at < script.size() ? at : script.size() - 1);
    }
    FakeClock& m_clock;
};

struct StartCase {
    const char* name;
    std::vector<GateClaim> claims;
    std::vector<bool> answers;
    StartDecision decision;
    int asks;
    int pauses;
};

TEST(DecideStartTest, RunsOnlyWhenNoOtherCopyHoldsTheSession) {
    using enum GateClaim;
    const StartCase cases[] = {
        {"first start", {kFirst}, {false}, StartDecision::kRun, 0, 0},
        {"second start, the first answers", {kTaken}, {true}, StartDecision::kLeave, 1, 0},
        {"the first is still starting",
         {kTaken},
         {false, false, true},
         StartDecision::kLeave,
         3,
         2},
        {"the first ends while asked",
         {kTaken, kTaken, kFirst},
         {false},
         StartDecision::kRun,
         2,
         2},
        {"no lock to be had", {kUnavailable}, {true}, StartDecision::kRun, 0, 0},
    };
    for (const StartCase& row : cases) {
        SCOPED_TRACE(row.name);
        FakeClock clock;
        ScriptedGate gate(clock);
        gate.claims = row.claims;
        gate.answers = row.answers;
        EXPECT_EQ(DecideStart(gate, clock), row.decision);
        EXPECT_EQ(gate.askCalls, row.asks);
        EXPECT_EQ(clock.pauses, row.pauses);
    }
}

// Whatever the start asks is what reaches the running copy, on every attempt.
TEST(DecideStartTest, TheRunningCopyIsAskedWhatTheStartCarries) {
    for (const GateRequest request : {GateRequest::kComeForward, GateRequest::kStart,
                                      GateRequest::kStop, GateRequest::kToggle,
                                      GateRequest::kQuit}) {
        FakeClock clock;
        ScriptedGate gate(clock);
        gate.claims = {GateClaim::kTaken};
        gate.answers = {false, true};
        EXPECT_EQ(DecideStart(gate, clock, request), StartDecision::kLeave);
        EXPECT_EQ(gate.asked, (std::vector<GateRequest>{request, request}));
    }
}

// A first copy that holds the session and never answers (hung) is not joined by a second
// one: the start keeps asking for a few seconds, however long each ask takes, then leaves.
TEST(DecideStartTest, ACopyThatNeverAnswersIsLeftAloneAfterAFewSeconds) {
    for (const auto askTime : {0ms, kGateAnswer, 2000ms}) {
        SCOPED_TRACE(askTime.count());
        FakeClock clock;
        ScriptedGate gate(clock);
        gate.claims = {GateClaim::kTaken};
        gate.answers = {false};
        gate.askTime = askTime;
        EXPECT_EQ(DecideStart(gate, clock), StartDecision::kUnanswered);
        EXPECT_GE(gate.askCalls, 2) << "a first copy still starting gets asked again";
        EXPECT_LE(clock.now, kGateGiveUp + askTime);
        EXPECT_GE(clock.now, kGateGiveUp - kGatePause - askTime);
    }
}

class ComeForwardTest : public testing::Test, protected FormFixture {
protected:
    void SetUp() override {
        form.Form_Load();
        form.cmdExeMous_Click(0);
    }
};

// Wherever the window was, it ends shown and in front; the motion, the keys and the
// settings are as they were.
TEST_F(ComeForwardTest, TheWindowComesToTheFrontAndNothingElseChanges) {
    struct Case {
        const char* name;
        bool trayAvailable;
        bool sendToTray;
    };
    const Case cases[] = {
        {"shown", true, false},
        {"in the tray", true, true},
        {"minimized, no tray", false, true},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        view.trayAvailable = row.trayAvailable;
        if (row.sendToTray) {
            form.mnuFileTask_Click();
        }
        ViewState expected = view.state;
        expected.visible = true;
        view.calls.clear();
        keys.calls.clear();
        profile.writes.clear();

        form.ComeForward();

        EXPECT_EQ(view.calls, (std::vector<std::string>{"show", "front"}));
        EXPECT_EQ(view.state, expected);
        EXPECT_TRUE(view.state.timer) << "the motion goes on";
        EXPECT_TRUE(keys.calls.empty()) << "the keys stay held as they were";
        EXPECT_TRUE(profile.writes.empty());
    }
}

}  // namespace
}  // namespace pendrel
