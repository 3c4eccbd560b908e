#include "core/kept_pointer.h"

#include <algorithm>

namespace pendrel {

bool RecentMotions::Holds(Point pointer) const {
    return std::find(m_ring.begin(), m_ring.end(), pointer) != m_ring.end();
}

std::optional<Rect> KeptPointer::QueryWorkArea() {
    if (std::optional<Rect> area = m_mover.QueryWorkArea()) {
        m_area = area;
    }
    return m_area;
}

std::optional<Point> KeptPointer::GetCursorPos() {
    if (const std::optional<Point> seen = m_mover.GetCursorPos()) {
        Sighted(*seen);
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
    m_recent.Remember(pointer);
    return true;
}

void KeptPointer::Sighted(Point pointer) {
    if (!m_recent.Holds(pointer)) {
        m_kept = pointer;
    }
}

}  // namespace pendrel
