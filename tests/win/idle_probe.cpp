// Whether a pointer move restarts the system's idle time (what GetLastInputInfo reports):
// SetCursorPos alone, then SetCursorPos followed by a relative move of no distance through
// SendInput, then that input alone. A probe to run by hand, under Wine in a private X server
// or on Windows; it prints what it saw and asserts nothing.
#include <windows.h>

#include <cstdio>

namespace {

DWORD LastInput() {
    LASTINPUTINFO info{};
    info.cbSize = sizeof(info);
    if (!GetLastInputInfo(&info)) {
        return 0;
    }
    return info.dwTime;
}

void Report(const char* what, DWORD before, DWORD after) {
    POINT pointer{};
    GetCursorPos(&pointer);
    std::printf("%-28s dwTime %lu -> %lu (%s), tick count %lu, pointer %ld,%ld\n", what,
                static_cast<unsigned long>(before), static_cast<unsigned long>(after),
                after != before ? "advanced" : "unchanged",
                static_cast<unsigned long>(GetTickCount()), pointer.x, pointer.y);
}

}  // namespace

int main() {
    constexpr DWORD kWaitMs = 500;
    Sleep(kWaitMs);

    DWORD before = LastInput();
    Sleep(kWaitMs);
    Report("nothing", before, LastInput());

    before = LastInput();
    Sleep(kWaitMs);
    SetCursorPos(200, 150);
    Sleep(50);
    Report("SetCursorPos alone", before, LastInput());

    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = MOUSEEVENTF_MOVE;

    before = LastInput();
    Sleep(kWaitMs);
    SetCursorPos(260, 190);
    UINT sent = SendInput(1, &input, sizeof(input));
    Sleep(50);
    Report("SetCursorPos + SendInput 0,0", before, LastInput());
    std::printf("SendInput returned %u\n", sent);

    before = LastInput();
    Sleep(kWaitMs);
    sent = SendInput(1, &input, sizeof(input));
    Sleep(50);
    Report("SendInput 0,0 alone", before, LastInput());
    std::printf("SendInput returned %u\n", sent);
    return 0;
}
