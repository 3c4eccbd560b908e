// The start-up both programs share, through a front end that records what it is asked.
#include "core/run_program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "core/ports/instance_gate.h"
#include "form_fakes.h"

namespace pendrel {
namespace {

using Calls = std::vector<std::string>;

class FakeGate final : public InstanceGate {
public:
    GateClaim claim = GateClaim::kFirst;
    int asks = 0;
    GateClaim Claim() override { return claim; }
    bool AskToComeForward() override {
        ++asks;
        return true;
    }
};

// Its form is a FormFixture's; the loop runs `inLoop`, then ends with `exitCode`.
class FakeFrontEnd final : public ProgramFrontEnd {
public:
    FakeGate gate;
    FormFixture fixture;
    bool windowMade = true;
    int exitCode = 0;
    std::function<void(FakeFrontEnd&)> inLoop;
    OutsideEvents outside;
    Calls calls;

    InstanceGate& Gate() override { return gate; }
    void Pause(std::chrono::milliseconds) override { calls.push_back("pause"); }
    frmMain* MakeForm() override {
        calls.push_back("make");
        return windowMade ? &fixture.form : nullptr;
    }
    void Listen(OutsideEvents events) override {
        // Nothing of the window may have run before the events are wired.
        calls.push_back(fixture.view.calls.empty() ? "listen" : "listen late");
        outside = std::move(events);
    }
    int RunLoop() override {
        calls.push_back("loop");
        if (inLoop) {
            inLoop(*this);
        }
        return exitCode;
    }
};

TEST(RunProgramTest, ASecondStartLeavesHavingMadeNothing) {
    FakeFrontEnd frontEnd;
    frontEnd.gate.claim = GateClaim::kTaken;
    EXPECT_EQ(RunProgram(frontEnd), 0);
    EXPECT_EQ(frontEnd.gate.asks, 1);
    EXPECT_EQ(frontEnd.calls, Calls{});
    EXPECT_TRUE(frontEnd.fixture.profile.writes.empty());
}

TEST(RunProgramTest, AWindowThatCannotBeMadeEndsWithAFailureBeforeAnyLoop) {
    FakeFrontEnd frontEnd;
    frontEnd.windowMade = false;
    EXPECT_EQ(RunProgram(frontEnd), 1);
    EXPECT_EQ(frontEnd.calls, Calls{"make"});
}

// The form opens once the outside events are wired and before the loop; the loop's end is
// the program's.
TEST(RunProgramTest, TheFormOpensBetweenTheWiringAndTheLoop) {
    FakeFrontEnd frontEnd;
    frontEnd.exitCode = 7;
    Calls shownBeforeLoop;
    frontEnd.inLoop = [&](FakeFrontEnd& f) { shownBeforeLoop = f.fixture.view.calls; };
    EXPECT_EQ(RunProgram(frontEnd), 7);
    EXPECT_EQ(frontEnd.calls, (Calls{"make", "listen", "loop"}));
    EXPECT_NE(std::find(shownBeforeLoop.begin(), shownBeforeLoop.end(), "show at start"),
              shownBeforeLoop.end());
    ASSERT_FALSE(frontEnd.fixture.keys.calls.empty());
    EXPECT_EQ(frontEnd.fixture.keys.calls.back(), "grab") << "the form loaded";
}

// What each outside event does to the running program, seen on its window, keys and file.
TEST(RunProgramTest, EachOutsideEventReachesTheForm) {
    const struct {
        const char* name;
        std::function<void()> OutsideEvents::*event;
        Calls view;      // the window's calls the event brings
        Calls keys;      // the key grabber's
        size_t writes;   // settings written
        bool unloaded;   // the window asked to close
    } cases[] = {
        {"come forward", &OutsideEvents::comeForward, {"show", "front"}, {}, 0, false},
        {"session asks for data", &OutsideEvents::sessionAsksForData, {}, {}, 4, false},
        {"session ends", &OutsideEvents::sessionEnds, {"timer off", "tray delete"}, {"release"}, 4, false},
        {"told to stop", &OutsideEvents::toldToStop, {}, {}, 0, true},
        {"display lost", &OutsideEvents::displayLost, {}, {}, 4, false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        FakeFrontEnd frontEnd;
        frontEnd.inLoop = [&](FakeFrontEnd& f) {
            f.fixture.view.calls.clear();
            f.fixture.keys.calls.clear();
            f.fixture.profile.writes.clear();
            ASSERT_TRUE(f.outside.*row.event);
            (f.outside.*row.event)();
            EXPECT_EQ(f.fixture.view.calls, row.view);
            EXPECT_EQ(f.fixture.keys.calls, row.keys);
            EXPECT_EQ(f.fixture.profile.writes.size(), row.writes);
            EXPECT_EQ(f.fixture.view.state.unloaded, row.unloaded);
        };
        RunProgram(frontEnd);
    }
}

}  // namespace
}  // namespace pendrel
