// Answers the dialog boxes of this process from a thread of its own, as a user would, and
// notes what each showed. The box itself runs its modal loop on the test's thread.
#pragma once

#include <windows.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace pendrel {

// What a dialog box of this process showed before it was answered.
struct SeenDialog {
    std::wstring title;
    std::wstring text;         // its visible static texts, one per line
    std::vector<int> buttons;  // the identifiers of its visible buttons
    bool exclamation = false;  // it shows the system's exclamation-mark icon
};

// Each box gets the next of the given buttons (IDYES, IDNO, IDOK …) where it has it; once
// they run out, Yes where there is a Yes, else OK, else it closes the box.
class DialogWatcher {
public:
    explicit DialogWatcher(std::vector<int> answers = {})
        : m_answers(std::move(answers)), m_thread([this] { Run(); }) {}
    ~DialogWatcher() {
        m_stop = true;
        m_thread.join();
    }
    DialogWatcher(const DialogWatcher&) = delete;
    DialogWatcher& operator=(const DialogWatcher&) = delete;

    std::vector<SeenDialog> Seen() {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_seen;
    }

private:
    void Run() {
        while (!m_stop) {
            EnumWindows(&DialogWatcher::Visit, reinterpret_cast<LPARAM>(this));
            Sleep(50);
        }
    }

    static BOOL CALLBACK Visit(HWND window, LPARAM self) {
        reinterpret_cast<DialogWatcher*>(self)->Answer(window);
        return TRUE;
    }

    static BOOL CALLBACK ReadChild(HWND child, LPARAM target) {
        auto& seen = *reinterpret_cast<SeenDialog*>(target);
        if (!IsWindowVisible(child)) {
            return TRUE;
        }
        wchar_t className[32]{};
        GetClassNameW(child, className, 32);
        const LONG style = GetWindowLongW(child, GWL_STYLE);
        if (lstrcmpiW(className, L"Button") == 0) {
            seen.buttons.push_back(GetDlgCtrlID(child));
        } else if (lstrcmpiW(className, L"Static") == 0 && (style & SS_TYPEMASK) == SS_ICON) {
            const auto icon = reinterpret_cast<HICON>(SendMessageW(child, STM_GETICON, 0, 0));
            seen.exclamation = icon && icon == LoadIconW(nullptr, IDI_EXCLAMATION);
        } else if (lstrcmpiW(className, L"Static") == 0) {
            wchar_t text[1024]{};
            if (GetWindowTextW(child, text, 1024) > 0) {
                seen.text += seen.text.empty() ? text : std::wstring(L"\n") + text;
            }
        }
        return TRUE;
    }

    void Answer(HWND window) {
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        wchar_t className[32]{};
        GetClassNameW(window, className, 32);
        if (process != GetCurrentProcessId() || !IsWindowVisible(window) ||
            lstrcmpW(className, L"#32770") != 0) {
            return;
        }
        const ULONGLONG now = GetTickCount64();
        auto [answered, first] = m_answered.try_emplace(window, now);
        if (first) {
            SeenDialog seen;
            wchar_t title[256]{};
            GetWindowTextW(window, title, 256);
            seen.title = title;
            EnumChildWindows(window, &DialogWatcher::ReadChild, reinterpret_cast<LPARAM>(&seen));
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_seen.push_back(std::move(seen));
        } else if (now - answered->second < 1000) {
            return;  // answered a moment ago and still closing
        }
        answered->second = now;
        std::vector<int> buttons{IDYES, IDOK};
        if (first && m_next < m_answers.size()) {
            buttons.insert(buttons.begin(), m_answers[m_next++]);
        }
        for (const int button : buttons) {
            if (HWND control = GetDlgItem(window, button); control && IsWindowVisible(control)) {
                PostMessageW(window, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                             reinterpret_cast<LPARAM>(control));
                return;
            }
        }
        PostMessageW(window, WM_CLOSE, 0, 0);
    }

    const std::vector<int> m_answers;
    size_t m_next = 0;  // only the watcher's thread touches it
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::vector<SeenDialog> m_seen;
    std::map<HWND, ULONGLONG> m_answered;  // only the watcher's thread touches it
    std::thread m_thread;                  // last: it starts once the rest is ready
};

}  // namespace pendrel
