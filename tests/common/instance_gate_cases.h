// What every InstanceGate must do, as one table of cases run against each platform's: the
// Win32 mutex and window message under Wine (tests/win), the Linux lock file and local socket
// natively (tests/linux). Each platform supplies a GateHarness: its gates, a copy of the
// program in this process that takes requests to come forward, and a second start asking as
// another process would. Portable on purpose: no platform headers.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/ports/instance_gate.h"
#include "core/single_instance.h"

namespace pendrel::instance_gate_cases {

class GateHarness {
public:
    virtual ~GateHarness() = default;
    // A start's gate for the program called `name` (names of this harness only).
    virtual std::unique_ptr<InstanceGate> MakeGate(const std::string& name) = 0;
    // From now on the copy that claimed through `holder` takes requests, as the running
    // program does, and keeps them in the order they came.
    virtual void TakeRequests(InstanceGate& holder) = 0;
    virtual std::vector<GateRequest> Taken() = 0;
    int Requests() { return static_cast<int>(Taken().size()); }
    // Asks through `second` from another thread, as another process's start does. This
    // process's event loop runs meanwhile, so that a copy here can answer; unless
    // `holderBusy`: then this process does nothing until the ask has returned, as a copy
    // stuck in a long handling.
    virtual bool Ask(InstanceGate& second, bool holderBusy,
                     GateRequest request = GateRequest::kComeForward) = 0;
    // Runs this process's event loop until `done`, for a few seconds at most.
    virtual bool RunUntil(const std::function<bool()>& done) = 0;
};

struct GateCase {
    const char* name;
    void (*run)(GateHarness&);
};

// A copy that holds the session and takes requests, and a second start turned away by it.
inline std::pair<std::unique_ptr<InstanceGate>, std::unique_ptr<InstanceGate>> HolderAndSecondStart(
    GateHarness& h) {
    auto holder = h.MakeGate("one");
    EXPECT_EQ(holder->Claim(), GateClaim::kFirst);
    h.TakeRequests(*holder);
    auto second = h.MakeGate("one");
    EXPECT_EQ(second->Claim(), GateClaim::kTaken);
    return {std::move(holder), std::move(second)};
}

inline const GateCase kGateCases[] = {
    {"the first claim holds the session, also when the holder claims again",
     [](GateHarness& h) {
         const auto first = h.MakeGate("one");
         EXPECT_EQ(first->Claim(), GateClaim::kFirst);
         EXPECT_EQ(first->Claim(), GateClaim::kFirst);
     }},
    {"a second claim is turned away; another program's name is not",
     [](GateHarness& h) {
         const auto first = h.MakeGate("one");
         ASSERT_EQ(first->Claim(), GateClaim::kFirst);
         const auto second = h.MakeGate("one");
         EXPECT_EQ(second->Claim(), GateClaim::kTaken);
         EXPECT_EQ(second->Claim(), GateClaim::kTaken);
         const auto other = h.MakeGate("other");
         EXPECT_EQ(other->Claim(), GateClaim::kFirst);
     }},
    {"the holder takes each request to come forward and says so",
     [](GateHarness& h) {
         const auto [first, second] = HolderAndSecondStart(h);
         EXPECT_TRUE(h.Ask(*second, false));
         EXPECT_TRUE(h.RunUntil([&h] { return h.Requests() == 1; }));
         EXPECT_TRUE(h.Ask(*second, false)) << "asked again, answered again";
         EXPECT_TRUE(h.RunUntil([&h] { return h.Requests() == 2; }));
     }},
    {"each command reaches the holder as itself",
     [](GateHarness& h) {
         const auto [first, second] = HolderAndSecondStart(h);
         const std::vector<GateRequest> asked{GateRequest::kStart, GateRequest::kToggle,
                                              GateRequest::kStop, GateRequest::kComeForward,
                                              GateRequest::kQuit};
         for (const GateRequest request : asked) {
             EXPECT_TRUE(h.Ask(*second, false, request));
         }
         EXPECT_TRUE(h.RunUntil([&h] { return h.Requests() == 5; }));
         EXPECT_EQ(h.Taken(), asked);
     }},
    {"a holder that does not answer in time is not taken, and asked again later",
     [](GateHarness& h) {
         using namespace std::chrono;
         const auto [first, second] = HolderAndSecondStart(h);
         const auto begin = steady_clock::now();
         EXPECT_FALSE(h.Ask(*second, true));
         const auto waited = duration_cast<milliseconds>(steady_clock::now() - begin);
         // A busy copy gets its time to answer, and a hung one does not keep the start.
         EXPECT_GE(waited, kGateAnswer * 9 / 10);
         EXPECT_LT(waited, kGateAnswer + milliseconds(2000));
         EXPECT_TRUE(h.Ask(*second, false)) << "free again, it answers";
     }},
    {"with no copy running, nothing answers and the next claim holds",
     [](GateHarness& h) {
         const auto nobody = h.MakeGate("one");
         EXPECT_FALSE(h.Ask(*nobody, false));
         EXPECT_EQ(h.Requests(), 0);
         EXPECT_EQ(nobody->Claim(), GateClaim::kFirst);
     }},
    {"the session is free again once its holder has ended",
     [](GateHarness& h) {
         {
             const auto first = h.MakeGate("one");
             ASSERT_EQ(first->Claim(), GateClaim::kFirst);
         }
         const auto next = h.MakeGate("one");
         EXPECT_EQ(next->Claim(), GateClaim::kFirst);
         h.TakeRequests(*next);
         const auto third = h.MakeGate("one");
         EXPECT_EQ(third->Claim(), GateClaim::kTaken);
         EXPECT_TRUE(h.Ask(*third, false));
     }},
};

// Every case with a harness of its own.
inline void RunInstanceGateCases(const std::function<std::unique_ptr<GateHarness>()>& makeHarness) {
    for (const GateCase& row : kGateCases) {
        SCOPED_TRACE(row.name);
        const std::unique_ptr<GateHarness> harness = makeHarness();
        row.run(*harness);
    }
}

}  // namespace pendrel::instance_gate_cases
