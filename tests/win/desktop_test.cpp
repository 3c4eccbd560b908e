// The pointer move: the exact position first, then a move of no distance as input, so that the
// system counts the motion as the user's activity.
#include "win/desktop_win.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pendrel {
namespace {

// The calls the desktop made, in order, with what it passed.
struct Recorder {
    BOOL setResult = TRUE;
    UINT sendResult = 1;
    std::vector<std::string> calls;
    std::vector<INPUT> inputs;
    int inputSize = 0;

    PointerCalls Calls() {
        PointerCalls calls;
        calls.setCursorPos = [this](int x, int y) {
            this->calls.push_back("SetCursorPos " + std::to_string(x) + "," + std::to_string(y));
            return setResult;
        };
        calls.sendInput = [this](UINT count, INPUT* given, int size) {
            this->calls.push_back("SendInput " + std::to_string(count));
            inputs.assign(given, given + count);
            inputSize = size;
            return sendResult;
        };
        return calls;
    }
};

TEST(Win32DesktopTest, EachMoveSetsThePositionThenSendsAMoveOfNoDistance) {
    using Calls = std::vector<std::string>;
    const struct {
        const char* name;
        BOOL setResult;
        UINT sendResult;
        bool moved;
        Calls calls;
    } cases[] = {
        {"both succeed", TRUE, 1, true, {"SetCursorPos -20,745", "SendInput 1"}},
        // The pointer stands on its new place all the same.
        {"the input is refused", TRUE, 0, true, {"SetCursorPos -20,745", "SendInput 1"}},
        // Nothing moved, so nothing is reported as the user's activity.
        {"the position is refused", FALSE, 1, false, {"SetCursorPos -20,745"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder recorder;
        recorder.setResult = c.setResult;
        recorder.sendResult = c.sendResult;
        Win32Desktop desktop(recorder.Calls());

        EXPECT_EQ(desktop.SetCursorPos({-20, 745}), c.moved);
        EXPECT_EQ(recorder.calls, c.calls);
        if (c.calls.size() < 2) {
            continue;
        }
        ASSERT_EQ(recorder.inputs.size(), 1u);
        EXPECT_EQ(recorder.inputSize, static_cast<int>(sizeof(INPUT)));
        const INPUT& input = recorder.inputs[0];
        EXPECT_EQ(input.type, static_cast<DWORD>(INPUT_MOUSE));
        EXPECT_EQ(input.mi.dx, 0);
        EXPECT_EQ(input.mi.dy, 0);
        EXPECT_EQ(input.mi.mouseData, 0u);
        // Relative: no MOUSEEVENTF_ABSOLUTE, no button, no wheel.
        EXPECT_EQ(input.mi.dwFlags, static_cast<DWORD>(MOUSEEVENTF_MOVE));
        EXPECT_EQ(input.mi.time, 0u) << "the system stamps it";
        EXPECT_EQ(input.mi.dwExtraInfo, 0u);
    }
}

// With the system's own calls the move of no distance leaves the pointer on the exact pixel.
TEST(Win32DesktopTest, TheRealPointerStaysOnTheExactPixel) {
    Win32Desktop desktop;
    const Point targets[] = {{0, 0}, {321, 234}, {322, 234}, {5, 401}};
    for (const Point& target : targets) {
        SCOPED_TRACE(testing::Message() << target.x << "," << target.y);
        ASSERT_TRUE(desktop.SetCursorPos(target));
        // The input goes through the queue: let it arrive before looking.
        MSG message;
        for (int i = 0; i < 5; ++i) {
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                DispatchMessageW(&message);
            }
            Sleep(10);
        }
        EXPECT_EQ(desktop.GetCursorPos(), target);
    }
}

}  // namespace
}  // namespace pendrel
