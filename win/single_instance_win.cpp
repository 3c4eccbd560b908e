#include "win/single_instance_win.h"

#include <utility>

namespace pendrel {

UINT ComeForwardMessage() {
    return RegisterWindowMessageW(kComeForwardMessageName);
}

UINT CommandMessage() {
    return RegisterWindowMessageW(kCommandMessageName);
}

Win32InstanceGate::Win32InstanceGate(std::wstring mutexName, std::wstring windowClass,
                                     UINT comeForward, UINT command)
    : m_mutexName(std::move(mutexName)),
      m_windowClass(std::move(windowClass)),
      m_comeForward(comeForward),
      m_command(command) {}

GateClaim Win32InstanceGate::Claim() {
    if (m_mutex) {
        return GateClaim::kFirst;
    }
    HANDLE mutex = CreateMutexW(nullptr, FALSE, m_mutexName.c_str());
    const DWORD error = GetLastError();
    if (!mutex) {
        // Made by a copy running with other rights (elevated): it is there all the same.
        return error == ERROR_ACCESS_DENIED ? GateClaim::kTaken : GateClaim::kUnavailable;
    }
    if (error == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex);
        return GateClaim::kTaken;
    }
    m_mutex.reset(mutex);
    return GateClaim::kFirst;
}

bool Win32InstanceGate::Ask(GateRequest request) {
    const bool comeForward = request == GateRequest::kComeForward;
    const UINT message = comeForward ? m_comeForward : m_command;
    if (message == 0) {
        return false;
    }
    HWND window = FindWindowW(m_windowClass.c_str(), nullptr);
    if (!window) {
        return false;  // still starting: its window is not there yet
    }
    if (comeForward) {
        // The user just started this process, so it may give the foreground away; the
        // running copy could not take it by itself.
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        AllowSetForegroundWindow(process);
    }
    DWORD_PTR answer = 0;
    return SendMessageTimeoutW(window, message, static_cast<WPARAM>(request), 0,
                               SMTO_ABORTIFHUNG | SMTO_BLOCK,
                               static_cast<UINT>(kGateAnswer.count()), &answer) != 0 &&
           static_cast<LRESULT>(answer) == kComeForwardAnswer;
}

}  // namespace pendrel
