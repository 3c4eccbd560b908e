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
// What the window returns for it, so that the start knows it was taken, not just delivered.
inline constexpr LRESULT kComeForwardAnswer = 0x50656E64;

// The registered number of kComeForwardMessageName, 0 when the system has none to give.
UINT ComeForwardMessage();

// One copy per desktop session on Windows: the first copy creates the named mutex and keeps
// it open for its life (the system closes it however the process ends); a second start
// finds the first one's main window by its class and sends it the request.
class Win32InstanceGate final : public InstanceGate {
public:
    Win32InstanceGate(std::wstring mutexName, std::wstring windowClass, UINT message);

    GateClaim Claim() override;
    bool AskToComeForward() override;

private:
    std::wstring m_mutexName;
    std::wstring m_windowClass;
    UINT m_message;
    UniqueHandle m_mutex;
};

}  // namespace pendrel
