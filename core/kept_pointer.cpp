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

bool RelativeSteps::MoveTo(Point pointer, const Rect& area, const Send& send) {
    if (!m_at) {
        if (!send(kToTheCorner, kToTheCorner)) {
            return false;
        }
        m_at = Point{area.right - 1, area.bottom - 1};
    }
    if (!send(static_cast<double>(pointer.x - m_at->x), static_cast<double>(pointer.y - m_at->y))) {
        return false;
    }
    m_at = pointer;
    m_recent.Remember(pointer);
    return true;
}

void RelativeSteps::Sighted(Point pointer) {
    if (m_at && !m_recent.Holds(pointer)) {
        m_at = pointer;
    }
}

}  // namespace pendrel
