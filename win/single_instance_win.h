#pragma once

#include <windows.h>

#include <string>

#include "core/single_instance.h"
#include "win/handles_win.h"

namespace pendrel {

// The mutex whose existence marks the session's copy: in the session's own namespace, so
// that other users' desktops each have theirs.
inline constexpr wchar_t kInstanceMutexName[] =
    L"Local\\Pendrel.SingleInstance.{6C1F2B7E-3D4A-4E55-9A0B-8E2D7C41F9A3}";
// The message a second start sends to the running copy's main window.
inline constexpr wchar_t kComeForwardMessageName[] =
    L"Pendrel.ComeForward.{6C1F2B7E-3D4A-4E55-9A0B-8E2D7C41F9A3}";
// The message that carries a command (GateRequest in wParam) to the running copy. Unlike the
// request to come forward it is not let through from processes with fewer rights: a start
// from such a process may show the window, not drive the program.
inline constexpr wchar_t kCommandMessageName[] =
    L"Pendrel.Command.{6C1F2B7E-3D4A-4E55-9A0B-8E2D7C41F9A3}";
// What the window returns for either, so that the start knows it was taken, not just
// delivered.
inline constexpr LRESULT kComeForwardAnswer = 0x50656E64;

// The registered numbers of the two messages, 0 when the system has none to give.
UINT ComeForwardMessage();
UINT CommandMessage();

// One copy per desktop session on Windows: the first copy creates the named mutex and keeps
// it open for its life (the system closes it however the process ends); a second start
// finds the first one's main window by its class and sends it the request.
class Win32InstanceGate final : public InstanceGate {
public:
    Win32InstanceGate(std::wstring mutexName, std::wstring windowClass, UINT comeForward,
                      UINT command = CommandMessage());

    GateClaim Claim() override;
    bool Ask(GateRequest request) override;

private:
    std::wstring m_mutexName;
    std::wstring m_windowClass;
    UINT m_comeForward;
    UINT m_command;
    UniqueHandle m_mutex;
};

}  // namespace pendrel
