// The start-up both programs share, through a front end that records what it is asked, and
// the command line it reads first.
#include "core/run_program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/ports/instance_gate.h"
#include "form_fakes.h"
#include "pendrel_version.h"

namespace pendrel {
namespace {

using Calls = std::vector<std::string>;
using Args = std::vector<std::string_view>;

// Time that passes only when the start waits.
class PausedClock final : public StartClock {
public:
    std::chrono::milliseconds now{0};
    std::chrono::milliseconds Elapsed() const override { return now; }
    void Pause(std::chrono::milliseconds time) override { now += time; }
};

class FakeGate final : public InstanceGate {
public:
    GateClaim claim = GateClaim::kFirst;
    bool answers = true;
    std::vector<GateRequest> asked;
    GateClaim Claim() override { return claim; }
    bool Ask(GateRequest request) override {
        asked.push_back(request);
        return answers;
    }
};

class RecordingConsole final : public Console {
public:
    std::string out;
    std::string err;
    void Print(std::string_view text) override { out += text; }
    void Complain(std::string_view text) override { err += text; }
};

// What a front end was asked and holds; it outlives the front end RunProgram makes.
struct Program {
    FakeGate gate;
    PausedClock clock;
    FormFixture fixture;
    bool windowMade = true;
    int exitCode = 0;
    std::function<void(Program&)> inLoop;
    OutsideEvents outside;
    Calls calls;
    int frontEnds = 0;
    RecordingConsole console;

    int Run(Args arguments = {}) {
        return RunProgram(arguments, console, [this] { return MakeFrontEnd(); });
    }
    void Request(GateRequest request) { outside.request(request); }

private:
    class FrontEnd final : public ProgramFrontEnd {
    public:
        explicit FrontEnd(Program& program) : m_program(program) {}
        InstanceGate& Gate() override { return m_program.gate; }
        StartClock& Clock() override { return m_program.clock; }
        frmMain* MakeForm() override {
            m_program.calls.push_back("make");
            return m_program.windowMade ? &m_program.fixture.form : nullptr;
        }
        void Listen(OutsideEvents events) override {
            // Nothing of the window may have run before the events are wired.
            m_program.calls.push_back(m_program.fixture.view.calls.empty() ? "listen"
                                                                           : "listen late");
            m_program.outside = std::move(events);
        }
        int RunLoop() override {
            m_program.calls.push_back("loop");
            if (m_program.inLoop) {
                m_program.inLoop(m_program);
            }
            return m_program.exitCode;
        }

    private:
        Program& m_program;
    };

    std::unique_ptr<ProgramFrontEnd> MakeFrontEnd() {
        ++frontEnds;
        return std::make_unique<FrontEnd>(*this);
    }
};

// Help, version and a misused line are answered before anything else: no gate, no window,
// no settings.
TEST(RunProgramTest, TheCommandLineIsAnsweredBeforeAnythingIsMade) {
    const std::string usage =
        "(usage: pendrel [--start | --stop | --toggle | --show | --quit | --help | --version])\n";
    const struct {
        Args arguments;
        int exit;
        std::string out;  // the start of standard output
        std::string err;  // the whole of standard error
    } cases[] = {
        {{"--help"}, 0, "usage: pendrel [--start", ""},
        {{"-h"}, 0, "usage: pendrel [--start", ""},
        {{"--version"}, 0, std::string("pendrel ") + PENDREL_VERSION_TEXT + "\n", ""},
        {{"--bogus"}, 2, "", "pendrel: unknown option '--bogus' " + usage},
        {{"start"}, 2, "", "pendrel: unexpected argument 'start' " + usage},
        {{"--start", "now"}, 2, "", "pendrel: unexpected argument 'now' " + usage},
        {{"--start", "--stop"}, 2, "", "pendrel: one option at a time " + usage},
        {{"--help", "--version"}, 2, "", "pendrel: one option at a time " + usage},
        {{"--START"}, 2, "", "pendrel: unknown option '--START' " + usage},
        {{""}, 2, "", "pendrel: unexpected argument '' " + usage},
        // What a terminal would act on is not echoed to it.
        {{"-\x1b[2J\n"}, 2, "", "pendrel: unknown option '-?[2J?' " + usage},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.arguments.front());
        Program program;
        EXPECT_EQ(program.Run(row.arguments), row.exit);
        EXPECT_TRUE(program.console.out.starts_with(row.out)) << program.console.out;
        EXPECT_EQ(program.console.err, row.err);
        EXPECT_EQ(std::count(program.console.err.begin(), program.console.err.end(), '\n'),
                  row.err.empty() ? 0 : 1);
        EXPECT_EQ(program.frontEnds, 0);
    }
}

// A second start hands what it carries to the running copy and ends, having made nothing.
TEST(RunProgramTest, ASecondStartHandsItsRequestOverAndLeaves) {
    const struct {
        Args arguments;
        GateRequest request;
    } cases[] = {
        {{}, GateRequest::kComeForward},      {{"--show"}, GateRequest::kComeForward},
        {{"--start"}, GateRequest::kStart},   {{"--stop"}, GateRequest::kStop},
        {{"--toggle"}, GateRequest::kToggle}, {{"--quit"}, GateRequest::kQuit},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.arguments.empty() ? "no option" : row.arguments.front());
        Program program;
        program.gate.claim = GateClaim::kTaken;
        EXPECT_EQ(program.Run(row.arguments), 0);
        EXPECT_EQ(program.gate.asked, std::vector<GateRequest>{row.request});
        EXPECT_EQ(program.calls, Calls{});
        EXPECT_TRUE(program.fixture.profile.writes.empty());
        EXPECT_EQ(program.console.out + program.console.err, "");
    }
}

// A running copy that takes nothing: a plain start leaves quietly as it always did (the
// window on the screen is the answer); a command says it was not taken.
TEST(RunProgramTest, ACommandTheRunningCopyDidNotTakeEndsWithAFailure) {
    for (const bool command : {false, true}) {
        SCOPED_TRACE(command ? "--stop" : "no option");
        Program program;
        program.gate.claim = GateClaim::kTaken;
        program.gate.answers = false;
        EXPECT_EQ(program.Run(command ? Args{"--stop"} : Args{}), command ? 1 : 0);
        EXPECT_GE(program.gate.asked.size(), 2u) << "asked again before giving up";
        EXPECT_EQ(program.console.err, command ? "pendrel: the running copy did not answer\n" : "");
        EXPECT_EQ(program.calls, Calls{});
    }
}

// With no copy running: a stop or an end has nothing to act on; a start or a toggle starts
// the program and then its motion; --show opens it as a plain start does.
TEST(RunProgramTest, WithNoCopyRunningACommandStartsTheProgramOrDoesNothing) {
    const struct {
        Args arguments;
        bool runs;
        bool moving;
    } cases[] = {
        {{"--stop"}, false, false}, {{"--quit"}, false, false}, {{"--start"}, true, true},
        {{"--toggle"}, true, true}, {{"--show"}, true, false},  {{}, true, false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.arguments.empty() ? "no option" : row.arguments.front());
        Program program;
        program.exitCode = 3;
        bool movingInLoop = false;
        program.inLoop = [&movingInLoop](Program& p) { movingInLoop = p.fixture.form.Moving(); };
        EXPECT_EQ(program.Run(row.arguments), row.runs ? 3 : 0);
        EXPECT_EQ(program.calls, row.runs ? (Calls{"make", "listen", "loop"}) : Calls{});
        EXPECT_EQ(movingInLoop, row.moving);
        EXPECT_TRUE(program.gate.asked.empty());
        if (!row.runs) {
            EXPECT_TRUE(program.fixture.profile.writes.empty());
            EXPECT_TRUE(program.fixture.keys.calls.empty());
        }
    }
}

TEST(RunProgramTest, AWindowThatCannotBeMadeEndsWithAFailureBeforeAnyLoop) {
    Program program;
    program.windowMade = false;
    EXPECT_EQ(program.Run(), 1);
    EXPECT_EQ(program.calls, Calls{"make"});
}

// The form opens once the outside events are wired and before the loop; the loop's end is
// the program's.
TEST(RunProgramTest, TheFormOpensBetweenTheWiringAndTheLoop) {
    Program program;
    program.exitCode = 7;
    Calls shownBeforeLoop;
    program.inLoop = [&](Program& p) { shownBeforeLoop = p.fixture.view.calls; };
    EXPECT_EQ(program.Run(), 7);
    EXPECT_EQ(program.calls, (Calls{"make", "listen", "loop"}));
    EXPECT_NE(std::find(shownBeforeLoop.begin(), shownBeforeLoop.end(), "show at start"),
              shownBeforeLoop.end());
    ASSERT_FALSE(program.fixture.keys.calls.empty());
    EXPECT_EQ(program.fixture.keys.calls.back(), "grab") << "the form loaded";
}

// What each outside event does to the running program, seen on its window, keys and file.
TEST(RunProgramTest, EachOutsideEventReachesTheForm) {
    const struct {
        const char* name;
        std::function<void(OutsideEvents&)> event;
        Calls view;     // the window's calls the event brings
        Calls keys;     // the key grabber's
        size_t writes;  // settings written
        bool unloaded;  // the window asked to close
    } cases[] = {
        {"come forward",
         [](OutsideEvents& e) { e.request(GateRequest::kComeForward); },
         {"show", "front"},
         {},
         0,
         false},
        {"session asks for data",
         [](OutsideEvents& e) { e.sessionAsksForData(); },
         {},
         {},
         4,
         false},
        {"session ends",
         [](OutsideEvents& e) { e.sessionEnds(); },
         {"timer off", "tray delete"},
         {"release"},
         4,
         false},
        {"told to stop", [](OutsideEvents& e) { e.toldToStop(); }, {}, {}, 0, true},
        {"quit requested",
         [](OutsideEvents& e) { e.request(GateRequest::kQuit); },
         {},
         {},
         0,
         true},
        {"display lost", [](OutsideEvents& e) { e.displayLost(); }, {}, {}, 4, false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        Program program;
        program.inLoop = [&](Program& p) {
            p.fixture.view.calls.clear();
            p.fixture.keys.calls.clear();
            p.fixture.profile.writes.clear();
            row.event(p.outside);
            EXPECT_EQ(p.fixture.view.calls, row.view);
            EXPECT_EQ(p.fixture.keys.calls, row.keys);
            EXPECT_EQ(p.fixture.profile.writes.size(), row.writes);
            EXPECT_EQ(p.fixture.view.state.unloaded, row.unloaded);
        };
        program.Run();
    }
}

// The running copy's motion follows the commands as its Start and Stop buttons would.
TEST(RunProgramTest, CommandsStartStopAndToggleTheRunningCopysMotion) {
    Program program;
    std::vector<bool> moving;
    program.inLoop = [&moving](Program& p) {
        for (const GateRequest request :
             {GateRequest::kStart, GateRequest::kStart, GateRequest::kToggle, GateRequest::kToggle,
              GateRequest::kStop, GateRequest::kStop}) {
            p.Request(request);
            moving.push_back(p.fixture.form.Moving());
        }
    };
    program.Run();
    EXPECT_EQ(moving, (std::vector<bool>{true, true, false, true, false, false}));
}

}  // namespace
}  // namespace pendrel
