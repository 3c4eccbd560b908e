#include "wayland/pointer_wayland.h"

namespace pendrel {

std::optional<Rect> WaylandPointer::QueryWorkArea() {
    return m_session.OutputArea(m_screenOrigin ? m_screenOrigin() : std::nullopt);
}

bool WaylandPointer::SetCursorPos(Point pointer) {
    switch (m_backend) {
        case PointerBackend::kWlrVirtualPointer:
            return m_session.MoveVirtualPointer(pointer);
        case PointerBackend::kKdeFakeInput:
            return m_session.MoveFakeInput(pointer);
        default:
            return false;
    }
}

}  // namespace pendrel
