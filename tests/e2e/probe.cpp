// A second Windows program for the end-to-end tests, run beside pendrel.exe in the same Wine
// session. It answers on standard output, one line per fact, in UTF-8.
//
//   probe form              the main window's lists and buttons as another program sees them:
//                             window <visible>
//                             list <selected index> <enabled> <shown text>    (top to bottom)
//                             button <enabled> <caption>                     (top to bottom)
//   probe hold MODS VK      takes the hotkey MODS+VK system-wide, prints "held" (or "refused
//                           <error>"), then "hotkey" for every press it receives, and ends
//                           after two minutes or when killed.
//   probe boxes             every visible dialog box (message boxes included), one line each:
//                             box <title> <icon shown 0/1> <texts of its labels>
//   probe client about      the client area of the About dialog on the screen:
//                             client <left> <top> <width> <height>
//
// It depends on nothing of the program: it finds the window by its title and its controls
// by their classes and places, as a user would.
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr wchar_t kTitle[] = L"ペンドレル";
constexpr wchar_t kAboutTitle[] = L"バージョン情報";

void Print(const std::wstring& line) {
    std::wstring text = line + L"\n";
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), bytes.data(), size,
                        nullptr, nullptr);
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), static_cast<DWORD>(bytes.size()),
              &written, nullptr);
}

std::wstring ClassOf(HWND window) {
    wchar_t name[64]{};
    GetClassNameW(window, name, 64);
    return name;
}

// What a control shows: for a closed drop-down list, the text of its selected item. Asked
// with a message, since the caption another process keeps for a list is not that text.
std::wstring ShownText(HWND window) {
    wchar_t text[256]{};
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, std::size(text), reinterpret_cast<LPARAM>(text),
                        SMTO_ABORTIFHUNG, 2000, &ignored);
    return text;
}

struct Found {
    HWND main = nullptr;
    std::vector<HWND> children;
};

BOOL CALLBACK CollectChild(HWND child, LPARAM param) {
    reinterpret_cast<Found*>(param)->children.push_back(child);
    return TRUE;
}

// The program's main window: a top-level window with its title that holds drop-down lists
// (a message box carries the same title but no list).
BOOL CALLBACK FindMain(HWND window, LPARAM param) {
    wchar_t title[64]{};
    GetWindowTextW(window, title, 64);
    if (std::wcscmp(title, kTitle) != 0) {
        return TRUE;
    }
    Found candidate;
    EnumChildWindows(window, &CollectChild, reinterpret_cast<LPARAM>(&candidate));
    const bool hasList = std::any_of(candidate.children.begin(), candidate.children.end(),
                                     [](HWND child) { return ClassOf(child) == L"ComboBox"; });
    if (!hasList) {
        return TRUE;
    }
    candidate.main = window;
    *reinterpret_cast<Found*>(param) = candidate;
    return FALSE;
}

int Form() {
    Found found;
    EnumWindows(&FindMain, reinterpret_cast<LPARAM>(&found));
    if (!found.main) {
        Print(L"no window");
        return 1;
    }
    Print(L"window " + std::to_wstring(IsWindowVisible(found.main) ? 1 : 0));
    // Top to bottom, then left to right: the order in which a user reads the form.
    std::vector<HWND> children = found.children;
    std::sort(children.begin(), children.end(), [](HWND a, HWND b) {
        RECT ra{}, rb{};
        GetWindowRect(a, &ra);
        GetWindowRect(b, &rb);
        return ra.top != rb.top ? ra.top < rb.top : ra.left < rb.left;
    });
    for (const wchar_t* kind : {L"ComboBox", L"Button"}) {
        for (HWND child : children) {
            if (GetParent(child) != found.main || ClassOf(child) != kind) {
                continue;
            }
            const std::wstring enabled = IsWindowEnabled(child) ? L"1" : L"0";
            if (ClassOf(child) == L"ComboBox") {
                DWORD_PTR selected = 0;
                SendMessageTimeoutW(child, CB_GETCURSEL, 0, 0, SMTO_ABORTIFHUNG, 2000, &selected);
                Print(L"list\t" +
                      std::to_wstring(static_cast<int>(static_cast<LRESULT>(selected))) + L"\t" +
                      enabled + L"\t" + ShownText(child));
            } else {
                Print(L"button\t" + enabled + L"\t" + ShownText(child));
            }
        }
    }
    return 0;
}

std::wstring TitleOf(HWND window) {
    wchar_t title[256]{};
    GetWindowTextW(window, title, 256);
    return title;
}

BOOL CALLBACK CollectTopLevel(HWND window, LPARAM param) {
    if (IsWindowVisible(window)) {
        reinterpret_cast<std::vector<HWND>*>(param)->push_back(window);
    }
    return TRUE;
}

std::vector<HWND> VisibleTopLevelWindows() {
    std::vector<HWND> windows;
    EnumWindows(&CollectTopLevel, reinterpret_cast<LPARAM>(&windows));
    return windows;
}

int Boxes() {
    for (HWND window : VisibleTopLevelWindows()) {
        if (ClassOf(window) != L"#32770") {
            continue;
        }
        Found box;
        EnumChildWindows(window, &CollectChild, reinterpret_cast<LPARAM>(&box));
        bool icon = false;
        std::wstring texts;
        for (HWND child : box.children) {
            if (ClassOf(child) != L"Static" || !IsWindowVisible(child)) {
                continue;
            }
            const auto style = static_cast<DWORD>(GetWindowLongPtrW(child, GWL_STYLE));
            if ((style & SS_TYPEMASK) == SS_ICON) {
                DWORD_PTR shown = 0;
                SendMessageTimeoutW(child, STM_GETICON, 0, 0, SMTO_ABORTIFHUNG, 2000, &shown);
                icon = icon || shown != 0;
            } else if (const std::wstring text = ShownText(child); !text.empty()) {
                texts += (texts.empty() ? L"" : L" ") + text;
            }
        }
        Print(L"box\t" + TitleOf(window) + L"\t" + (icon ? L"1" : L"0") + L"\t" + texts);
    }
    return 0;
}

int Client(const std::wstring& title) {
    for (HWND window : VisibleTopLevelWindows()) {
        if (TitleOf(window) != title) {
            continue;
        }
        RECT client{};
        GetClientRect(window, &client);
        POINT origin{0, 0};
        ClientToScreen(window, &origin);
        Print(L"client " + std::to_wstring(origin.x) + L" " + std::to_wstring(origin.y) + L" " +
              std::to_wstring(client.right) + L" " + std::to_wstring(client.bottom));
        return 0;
    }
    Print(L"no window");
    return 1;
}

int Hold(UINT modifiers, UINT virtualKey) {
    if (!RegisterHotKey(nullptr, 1, modifiers, virtualKey)) {
        Print(L"refused " + std::to_wstring(GetLastError()));
        return 1;
    }
    Print(L"held");
    SetTimer(nullptr, 0, 120000, nullptr);
    MSG message{};
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (message.message == WM_HOTKEY) {
            Print(L"hotkey");
        } else if (message.message == WM_TIMER) {
            break;
        }
    }
    UnregisterHotKey(nullptr, 1);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "form") == 0) {
        return Form();
    }
    if (argc == 4 && std::strcmp(argv[1], "hold") == 0) {
        return Hold(static_cast<UINT>(std::strtoul(argv[2], nullptr, 0)),
                    static_cast<UINT>(std::strtoul(argv[3], nullptr, 0)));
    }
    if (argc == 2 && std::strcmp(argv[1], "boxes") == 0) {
        return Boxes();
    }
    // Windows are named in ASCII here: a non-ASCII argument would depend on the locale
    // that Wine converts the command line with.
    if (argc == 3 && std::strcmp(argv[1], "client") == 0) {
        if (std::strcmp(argv[2], "about") == 0) {
            return Client(kAboutTitle);
        }
    }
    Print(L"usage: probe form | probe hold MODS VK | probe boxes | probe client about");
    return 2;
}
