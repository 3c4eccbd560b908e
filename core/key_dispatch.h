#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "core/ports/key_grabber.h"

namespace pendrel {

// The one way a press of the start or stop key reaches the form (modAPI's g_blnInProc).
// A handling may run an event loop of its own (a Start takes the keys again, a message box
// is open), and a press that arrives in there must not start a second handling inside the
// first: it is dropped, as a key pressed while the program was busy.
class KeyDispatch {
public:
    // Where the presses go; none is handed on before there is one.
    void SetTarget(HotKeyTarget* target) { m_target = target; }
    // Runs each time a handling has ended, also when the target threw: for what a backend
    // must not do while the handling runs.
    void SetAfterHandling(std::function<void()> afterHandling) {
        m_afterHandling = std::move(afterHandling);
    }

    // Hands the press on as S_HotKey(mode) unless a handling is running or there is no
    // target; true when it was handed on. What the target throws passes through, with the
    // handling ended.
    bool Press(int16_t mode);
    bool Handling() const { return m_handling; }

private:
    HotKeyTarget* m_target = nullptr;
    bool m_handling = false;
    std::function<void()> m_afterHandling;
};

}  // namespace pendrel
