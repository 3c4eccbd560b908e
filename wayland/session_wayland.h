#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/geometry.h"

struct wl_display;
struct wl_registry;
struct wl_output;
struct zxdg_output_manager_v1;
struct zxdg_output_v1;
struct zwlr_virtual_pointer_manager_v1;
struct zwlr_virtual_pointer_v1;
struct org_kde_kwin_fake_input;

namespace pendrel {

// The program's own connection to the Wayland compositor, beside the X11 one its window
// lives on (Xwayland): what the compositor offers this program for moving the pointer,
// where its outputs lie, and the motion itself where the compositor sees it. All positions
// are in the compositor's layout coordinates, where Xwayland's root window also lies.
class WaylandSession {
public:
    // Null when WAYLAND_DISPLAY is unset or names no compositor that answers. Once this
    // returns, the compositor has said what it offers and where its outputs are.
    static std::unique_ptr<WaylandSession> Connect();
    ~WaylandSession();
    WaylandSession(const WaylandSession&) = delete;
    WaylandSession& operator=(const WaylandSession&) = delete;

    bool OffersWlrVirtualPointer() const { return m_wlrManager != nullptr; }
    bool OffersKdeFakeInput() const { return m_fakeInput != nullptr; }

    // The output that holds the work area: the one whose top left corner is `screenOrigin`
    // (where Xwayland, which lays its screens out as the compositor does, has its primary
    // screen), else the one at the layout's origin, else the first one. Nothing while the
    // compositor has described no output.
    std::optional<Rect> OutputArea(std::optional<Point> screenOrigin) const;
    // Every output together: the span of an absolute motion.
    std::optional<Rect> LayoutBounds() const;

    // Moves the compositor's pointer to `pointer` with the wlroots virtual pointer (made at
    // the first motion) or KWin's fake input (introduced at the first motion); false when
    // the compositor does not offer it or the connection is gone.
    bool MoveVirtualPointer(Point pointer);
    bool MoveFakeInput(Point pointer);

    // For the event loop: the connection's descriptor, and what to do when it can be read
    // (the outputs change as screens come and go).
    int Descriptor() const;
    void ReadEvents();
    // The compositor has gone or closed the connection: nothing moves any more.
    bool Lost() const { return m_lost; }

private:
    struct Output {
        uint32_t global = 0;
        wl_output* output = nullptr;
        zxdg_output_v1* xdgOutput = nullptr;
        // From xdg-output: the logical place and size in the layout.
        std::optional<Point> logicalPosition;
        std::optional<Point> logicalSize;
        // From wl_output, for a compositor without xdg-output: its place, mode and scale.
        Point position{};
        Point modeSize{};
        int32_t scale = 1;

        std::optional<Rect> Area() const;
    };
    struct Listeners;

    explicit WaylandSession(wl_display* display);
    void AddOutput(uint32_t global, uint32_t version);
    void DescribeOutput(Output& output);
    bool Flush();

    wl_display* m_display;
    wl_registry* m_registry = nullptr;
    zxdg_output_manager_v1* m_xdgOutputs = nullptr;
    zwlr_virtual_pointer_manager_v1* m_wlrManager = nullptr;
    zwlr_virtual_pointer_v1* m_virtualPointer = nullptr;
    org_kde_kwin_fake_input* m_fakeInput = nullptr;
    bool m_fakeInputIntroduced = false;
    std::vector<std::unique_ptr<Output>> m_outputs;
    bool m_lost = false;
};

}  // namespace pendrel
