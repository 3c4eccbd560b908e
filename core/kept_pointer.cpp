#include "core/kept_pointer.h"

namespace pendrel {

std::optional<Rect> KeptPointer::QueryWorkArea() {
    if (std::optional<Rect> area = m_mover.QueryWorkArea()) {
        m_area = area;
    }
    return m_area;
}

std::optional<Point> KeptPointer::GetCursorPos() {
    if (const std::optional<Point> seen = m_mover.GetCursorPos()) {
        m_kept = seen;
    }
    if (!m_kept && m_area) {
        // Half-open like a RECT: the centre pixel of an even span is the upper middle.
        m_kept = Point{m_area->left + (m_area->right - m_area->left) / 2,
                       m_area->top + (m_area->bottom - m_area->top) / 2};
    }
    return m_kept;
}

bool KeptPointer::SetCursorPos(Point pointer) {
    if (!m_mover.SetCursorPos(pointer)) {
        return false;
    }
    m_kept = pointer;
    return true;
}

}  // namespace pendrel
