#pragma once

#include <functional>
#include <optional>
#include <utility>

#include "core/pointer_backend.h"
#include "core/ports/desktop.h"
#include "wayland/session_wayland.h"

namespace pendrel {

// The compositor's pointer as a mover for KeptPointer: absolute motion through the
// wlroots virtual pointer or KWin's fake input, on the work area of the output the program
// takes for its screen. No Wayland protocol reads the pointer, so it answers no position
// itself; what is seen of the real pointer reaches the KeptPointer from elsewhere.
class WaylandPointer final : public Desktop {
public:
    // `backend` is kWlrVirtualPointer or kKdeFakeInput; `screenOrigin` says where Xwayland
    // has its primary screen, when it has one.
    WaylandPointer(WaylandSession& session, PointerBackend backend,
                   std::function<std::optional<Point>()> screenOrigin)
        : m_session(session), m_backend(backend), m_screenOrigin(std::move(screenOrigin)) {}

    std::optional<Rect> QueryWorkArea() override;
    std::optional<Point> GetCursorPos() override { return std::nullopt; }
    bool SetCursorPos(Point pointer) override;

private:
    WaylandSession& m_session;
    PointerBackend m_backend;
    std::function<std::optional<Point>()> m_screenOrigin;
};

}  // namespace pendrel
