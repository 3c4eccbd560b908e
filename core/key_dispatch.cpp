#include "core/key_dispatch.h"

namespace pendrel {

bool KeyDispatch::Press(int16_t mode) {
    if (m_handling || m_target == nullptr) {
        return false;
    }
    m_handling = true;
    struct End {
        KeyDispatch& dispatch;
        ~End() {
            dispatch.m_handling = false;
            if (dispatch.m_afterHandling) {
                dispatch.m_afterHandling();
            }
        }
    } end{*this};
    m_target->S_HotKey(mode);
    return true;
}

}  // namespace pendrel
