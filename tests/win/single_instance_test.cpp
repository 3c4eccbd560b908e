// One copy per session under the real Win32 calls: the named mutex, and the request a second
// start sends to the running copy's main window.
#include "win/single_instance_win.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "message_pump.h"
#include "tests/common/instance_gate_cases.h"
#include "win/main_window_win.h"
#include "win/services_win.h"
#include "win/text_win.h"

namespace pendrel {
namespace {

// Names of this test run only: a program running beside the tests keeps its own.
std::wstring TestName(const wchar_t* what) {
    return std::wstring(L"Local\\Pendrel.Test.") + what + L"." +
           std::to_wstring(GetCurrentProcessId());
}

LRESULT CALLBACK SilentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

// A copy still starting has no window yet; a window of the same class that does not know
// the request (another program's) gives no answer either.
TEST(Win32InstanceGateTest, NoWindowOrNoAnswerIsNotTaken) {
    const UINT message = ComeForwardMessage();
    Win32InstanceGate noWindow(TestName(L"none"), L"PendrelNoSuchClass", message);
    EXPECT_FALSE(noWindow.AskToComeForward());

    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = SilentProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"PendrelSilentTestWindow";
    ASSERT_NE(RegisterClassW(&windowClass), 0);
    HWND silent = CreateWindowExW(0, windowClass.lpszClassName, L"", WS_OVERLAPPED, 0, 0, 10, 10,
                                  nullptr, nullptr, windowClass.hInstance, nullptr);
    ASSERT_NE(silent, nullptr);
    Win32InstanceGate silentWindow(TestName(L"silent"), windowClass.lpszClassName, message);
    EXPECT_FALSE(silentWindow.AskToComeForward());
    DestroyWindow(silent);
    UnregisterClassW(windowClass.lpszClassName, windowClass.hInstance);
}

std::wstring ProgramFolder() {
    wchar_t temp[MAX_PATH]{};
    GetTempPathW(MAX_PATH, temp);
    std::wstring folder = std::wstring(temp) + L"pendrel-instance-test";
    CreateDirectoryW(folder.c_str(), nullptr);
    DeleteFileW((folder + L"\\Pendrel.ini").c_str());
    return folder;
}

// Another program's window, in front of ours.
HWND OtherWindowInFront(MainWindow& window) {
    HWND other = CreateWindowExW(0, L"STATIC", L"other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                 200, 100, nullptr, nullptr, nullptr, nullptr);
    SetForegroundWindow(other);
    PumpMessages(&window, 100);
    return other;
}

// The real main window, out of sight as a user leaves it, behind another program's window:
// the request brings it back, restored and in front.
TEST(Win32InstanceGateTest, TheMainWindowComesForwardFromWhereverItWas) {
    enum class Away { kTray, kMinimized, kBehind };
    struct Case {
        const char* name;
        Away away;
    };
    for (const Case row :
         {Case{"the tray command", Away::kTray}, Case{"minimized", Away::kMinimized},
          Case{"behind another window", Away::kBehind}}) {
        SCOPED_TRACE(row.name);
        Win32Services services;
        const std::wstring folder = ProgramFolder();
        MainWindow window(GetModuleHandleW(nullptr), services.Form(),
                          WindowsProgramPaths(Narrow(folder + L"\\pendrel.exe")));
        ASSERT_TRUE(OpenMainWindow(window, services.keys));
        PumpMessages(&window, 100);
        if (row.away == Away::kTray) {
            window.Form().mnuFileTask_Click();
        } else if (row.away == Away::kMinimized) {
            ShowWindow(window.Handle(), SW_MINIMIZE);
        }
        HWND other = OtherWindowInFront(window);
        ASSERT_EQ(GetForegroundWindow(), other);

        Win32InstanceGate second(TestName(L"window"), MainWindow::kClassName, ComeForwardMessage());
        EXPECT_TRUE(second.AskToComeForward());
        PumpMessages(&window, 100);
        EXPECT_TRUE(IsWindowVisible(window.Handle()));
        EXPECT_FALSE(IsIconic(window.Handle()));
        EXPECT_EQ(GetForegroundWindow(), window.Handle());

        DestroyWindow(other);
        DestroyWindow(window.Handle());
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
}

// A modal dialog disables the window that owns it: the dialog is what comes forward, and
// the box the dialog has open in turn, never a tooltip.
TEST(Win32InstanceGateTest, AnOpenDialogComesForwardInsteadOfTheWindow) {
    Win32Services services;
    const std::wstring folder = ProgramFolder();
    MainWindow window(GetModuleHandleW(nullptr), services.Form(),
                      WindowsProgramPaths(Narrow(folder + L"\\pendrel.exe")));
    ASSERT_TRUE(OpenMainWindow(window, services.keys));
    auto ownedWindow = [](HWND owner, const wchar_t* title) {
        return CreateWindowExW(0, L"STATIC", title, WS_POPUP | WS_CAPTION | WS_VISIBLE, 50, 50, 200,
                               100, owner, nullptr, nullptr, nullptr);
    };
    HWND dialog = ownedWindow(window.Handle(), L"dialog");
    EnableWindow(window.Handle(), FALSE);
    ShowWindow(window.Tooltip(), SW_SHOWNOACTIVATE);
    HWND other = OtherWindowInFront(window);
    ASSERT_EQ(GetForegroundWindow(), other);

    Win32InstanceGate second(TestName(L"dialog"), MainWindow::kClassName, ComeForwardMessage());
    EXPECT_TRUE(second.AskToComeForward());
    PumpMessages(&window, 100);
    EXPECT_EQ(GetForegroundWindow(), dialog);

    // The dialog's own box, which disables the dialog.
    HWND box = ownedWindow(dialog, L"box");
    EnableWindow(dialog, FALSE);
    SetForegroundWindow(other);
    PumpMessages(&window, 100);
    EXPECT_TRUE(second.AskToComeForward());
    PumpMessages(&window, 100);
    EXPECT_EQ(GetForegroundWindow(), box);

    DestroyWindow(box);
    DestroyWindow(dialog);
    DestroyWindow(other);
    EnableWindow(window.Handle(), TRUE);
    DestroyWindow(window.Handle());
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
}

// The gate as every InstanceGate must behave. The copy that takes requests is a window of the
// gate's class that answers as the main window does; a second start asks from a thread of
// its own, as another process would.
std::vector<GateRequest> g_gateRequests;

LRESULT CALLBACK AnsweringProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == ComeForwardMessage()) {
        g_gateRequests.push_back(GateRequest::kComeForward);
        return kComeForwardAnswer;
    }
    if (message == CommandMessage()) {
        g_gateRequests.push_back(static_cast<GateRequest>(wParam));
        return kComeForwardAnswer;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

class Win32GateHarness final : public instance_gate_cases::GateHarness {
public:
    Win32GateHarness() : m_serial(++s_harnesses) { g_gateRequests.clear(); }
    ~Win32GateHarness() override {
        for (HWND window : m_windows) {
            DestroyWindow(window);
        }
        for (const std::wstring& name : m_classes) {
            UnregisterClassW(name.c_str(), GetModuleHandleW(nullptr));
        }
        Pump();
    }

    std::unique_ptr<InstanceGate> MakeGate(const std::string& name) override {
        auto gate = std::make_unique<Win32InstanceGate>(
            TestName((L"case" + std::to_wstring(m_serial) + L"." + Widen(name)).c_str()),
            ClassName(name), ComeForwardMessage());
        m_names[gate.get()] = name;
        return gate;
    }

    void TakeRequests(InstanceGate& holder) override {
        const std::wstring className = ClassName(m_names.at(&holder));
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = &AnsweringProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = className.c_str();
        if (RegisterClassW(&windowClass) != 0) {
            m_classes.push_back(className);
        }
        HWND window = CreateWindowExW(0, className.c_str(), L"", WS_OVERLAPPED, 0, 0, 10, 10,
                                      nullptr, nullptr, windowClass.hInstance, nullptr);
        ASSERT_NE(window, nullptr);
        m_windows.push_back(window);
    }

    std::vector<GateRequest> Taken() override { return g_gateRequests; }

    bool Ask(InstanceGate& second, bool holderBusy, GateRequest request) override {
        std::atomic<bool> done{false};
        bool answered = false;
        std::thread asking([&] {
            answered = second.Ask(request);
            done = true;
        });
        if (!holderBusy) {
            RunUntil([&done] { return done.load(); });
        }
        asking.join();
        return answered;
    }

    bool RunUntil(const std::function<bool()>& done) override {
        const DWORD deadline = GetTickCount() + 10000;
        while (!done()) {
            if (static_cast<LONG>(GetTickCount() - deadline) > 0) {
                return false;
            }
            Pump();
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        }
        return true;
    }

private:
    std::wstring ClassName(const std::string& name) const {
        return L"PendrelGateCase" + std::to_wstring(m_serial) + L"." + Widen(name);
    }
    static void Pump() {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageW(&message);
        }
    }

    static inline int s_harnesses = 0;
    int m_serial;
    std::map<const InstanceGate*, std::string> m_names;
    std::vector<std::wstring> m_classes;
    std::vector<HWND> m_windows;
};

TEST(InstanceGateCases, Win32) {
    instance_gate_cases::RunInstanceGateCases([] { return std::make_unique<Win32GateHarness>(); });
}

}  // namespace
}  // namespace pendrel
