#include "wayland/session_wayland.h"

#include <wayland-client.h>

#include <fake-input-client-protocol.h>
#include <wlr-virtual-pointer-unstable-v1-client-protocol.h>
#include <xdg-output-unstable-v1-client-protocol.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string_view>

namespace pendrel {
namespace {

// The versions this program speaks: wl_output's scale comes with version 2, and KWin's
// absolute motion with version 3 of its fake input.
constexpr uint32_t kOutputVersion = 2;
constexpr uint32_t kXdgOutputVersion = 3;
constexpr uint32_t kFakeInputVersion = 3;

uint32_t Milliseconds() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

}  // namespace

// The compositor's events, each handed to the session or output it was registered with.
struct WaylandSession::Listeners {
    static void Global(void* data, wl_registry* registry, uint32_t global, const char* interface,
                       uint32_t version) {
        auto* session = static_cast<WaylandSession*>(data);
        const std::string_view name = interface;
        if (name == wl_output_interface.name) {
            session->AddOutput(global, version);
        } else if (name == zxdg_output_manager_v1_interface.name && !session->m_xdgOutputs) {
            session->m_xdgOutputs = static_cast<zxdg_output_manager_v1*>(
                wl_registry_bind(registry, global, &zxdg_output_manager_v1_interface,
                                 std::min(version, kXdgOutputVersion)));
        } else if (name == zwlr_virtual_pointer_manager_v1_interface.name &&
                   !session->m_wlrManager) {
            session->m_wlrManager = static_cast<zwlr_virtual_pointer_manager_v1*>(
                wl_registry_bind(registry, global, &zwlr_virtual_pointer_manager_v1_interface, 1));
        } else if (name == org_kde_kwin_fake_input_interface.name && !session->m_fakeInput &&
                   version >= kFakeInputVersion) {
            session->m_fakeInput = static_cast<org_kde_kwin_fake_input*>(wl_registry_bind(
                registry, global, &org_kde_kwin_fake_input_interface, kFakeInputVersion));
        }
    }

    static void GlobalRemove(void* data, wl_registry*, uint32_t global) {
        auto& outputs = static_cast<WaylandSession*>(data)->m_outputs;
        std::erase_if(outputs, [global](const std::unique_ptr<Output>& output) {
            if (output->global != global) {
                return false;
            }
            if (output->xdgOutput) {
                zxdg_output_v1_destroy(output->xdgOutput);
            }
            wl_output_destroy(output->output);
            return true;
        });
    }

    static void Geometry(void* data, wl_output*, int32_t x, int32_t y, int32_t, int32_t, int32_t,
                         const char*, const char*, int32_t) {
        static_cast<Output*>(data)->position = Point{x, y};
    }

    static void Mode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height,
                     int32_t) {
        if ((flags & WL_OUTPUT_MODE_CURRENT) != 0) {
            static_cast<Output*>(data)->modeSize = Point{width, height};
        }
    }

    static void Done(void*, wl_output*) {}

    static void Scale(void* data, wl_output*, int32_t factor) {
        static_cast<Output*>(data)->scale = factor > 0 ? factor : 1;
    }

    static void LogicalPosition(void* data, zxdg_output_v1*, int32_t x, int32_t y) {
        static_cast<Output*>(data)->logicalPosition = Point{x, y};
    }

    static void LogicalSize(void* data, zxdg_output_v1*, int32_t width, int32_t height) {
        static_cast<Output*>(data)->logicalSize = Point{width, height};
    }

    static void XdgDone(void*, zxdg_output_v1*) {}

    static void Name(void*, zxdg_output_v1*, const char*) {}

    static void Description(void*, zxdg_output_v1*, const char*) {}

    static constexpr wl_registry_listener kRegistry{Global, GlobalRemove};
    static constexpr wl_output_listener kOutput{Geometry, Mode, Done, Scale, nullptr, nullptr};
    static constexpr zxdg_output_v1_listener kXdgOutput{LogicalPosition, LogicalSize, XdgDone, Name,
                                                        Description};
};

std::unique_ptr<WaylandSession> WaylandSession::Connect() {
    const char* socket = std::getenv("WAYLAND_DISPLAY");
    if (socket == nullptr || *socket == '\0') {
        // libwayland would try "wayland-0" on its own: not a Wayland session's answer.
        return nullptr;
    }
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        return nullptr;
    }
    std::unique_ptr<WaylandSession> session(new WaylandSession(display));
    session->m_registry = wl_display_get_registry(display);
    wl_registry_add_listener(session->m_registry, &Listeners::kRegistry, session.get());
    // The first answer lists the globals, the second describes the outputs bound in the first.
    if (wl_display_roundtrip(display) < 0) {
        return nullptr;
    }
    for (const std::unique_ptr<Output>& output : session->m_outputs) {
        session->DescribeOutput(*output);
    }
    if (wl_display_roundtrip(display) < 0) {
        return nullptr;
    }
    return session;
}

WaylandSession::WaylandSession(wl_display* display) : m_display(display) {}

WaylandSession::~WaylandSession() {
    for (const std::unique_ptr<Output>& output : m_outputs) {
        if (output->xdgOutput) {
            zxdg_output_v1_destroy(output->xdgOutput);
        }
        wl_output_destroy(output->output);
    }
    if (m_virtualPointer) {
        zwlr_virtual_pointer_v1_destroy(m_virtualPointer);
    }
    if (m_wlrManager) {
        wl_proxy_destroy(reinterpret_cast<wl_proxy*>(m_wlrManager));
    }
    if (m_fakeInput) {
        org_kde_kwin_fake_input_destroy(m_fakeInput);
    }
    if (m_xdgOutputs) {
        zxdg_output_manager_v1_destroy(m_xdgOutputs);
    }
    if (m_registry) {
        wl_registry_destroy(m_registry);
    }
    wl_display_flush(m_display);
    wl_display_disconnect(m_display);
}

void WaylandSession::AddOutput(uint32_t global, uint32_t version) {
    auto output = std::make_unique<Output>();
    output->global = global;
    output->output = static_cast<wl_output*>(wl_registry_bind(
        m_registry, global, &wl_output_interface, std::min(version, kOutputVersion)));
    wl_output_add_listener(output->output, &Listeners::kOutput, output.get());
    m_outputs.push_back(std::move(output));
    // An output that comes later, once the manager is known, is described at once.
    if (m_xdgOutputs) {
        DescribeOutput(*m_outputs.back());
    }
}

void WaylandSession::DescribeOutput(Output& output) {
    if (!m_xdgOutputs || output.xdgOutput) {
        return;
    }
    output.xdgOutput = zxdg_output_manager_v1_get_xdg_output(m_xdgOutputs, output.output);
    zxdg_output_v1_add_listener(output.xdgOutput, &Listeners::kXdgOutput, &output);
}

std::optional<Rect> WaylandSession::Output::Area() const {
    if (logicalPosition && logicalSize) {
        return Rect{logicalPosition->x, logicalPosition->y, logicalPosition->x + logicalSize->x,
                    logicalPosition->y + logicalSize->y};
    }
    if (modeSize.x > 0 && modeSize.y > 0) {
        return Rect{position.x, position.y, position.x + modeSize.x / scale,
                    position.y + modeSize.y / scale};
    }
    return std::nullopt;
}

std::optional<Rect> WaylandSession::OutputArea(std::optional<Point> screenOrigin) const {
    const Output* atOrigin = nullptr;
    const Output* first = nullptr;
    for (const std::unique_ptr<Output>& output : m_outputs) {
        const std::optional<Rect> area = output->Area();
        if (!area) {
            continue;
        }
        if (screenOrigin && area->left == screenOrigin->x && area->top == screenOrigin->y) {
            return area;
        }
        if (!atOrigin && area->left == 0 && area->top == 0) {
            atOrigin = output.get();
        }
        if (!first) {
            first = output.get();
        }
    }
    const Output* chosen = atOrigin ? atOrigin : first;
    return chosen ? chosen->Area() : std::nullopt;
}

std::optional<Rect> WaylandSession::LayoutBounds() const {
    std::optional<Rect> bounds;
    for (const std::unique_ptr<Output>& output : m_outputs) {
        const std::optional<Rect> area = output->Area();
        if (!area) {
            continue;
        }
        if (!bounds) {
            bounds = area;
            continue;
        }
        bounds->left = std::min(bounds->left, area->left);
        bounds->top = std::min(bounds->top, area->top);
        bounds->right = std::max(bounds->right, area->right);
        bounds->bottom = std::max(bounds->bottom, area->bottom);
    }
    return bounds;
}

bool WaylandSession::MoveVirtualPointer(Point pointer) {
    const std::optional<Rect> bounds = LayoutBounds();
    if (m_lost || !m_wlrManager || !bounds || bounds->right <= bounds->left ||
        bounds->bottom <= bounds->top) {
        return false;
    }
    if (!m_virtualPointer) {
        // No seat named: the compositor's default one, the user's own pointer.
        m_virtualPointer =
            zwlr_virtual_pointer_manager_v1_create_virtual_pointer(m_wlrManager, nullptr);
    }
    // The layout spans [left, right): a position of `x` in an extent of the width lands on
    // the pixel itself. Outside the layout the compositor would clamp; say it here, in range.
    const auto width = static_cast<uint32_t>(bounds->right - bounds->left);
    const auto height = static_cast<uint32_t>(bounds->bottom - bounds->top);
    const auto x = static_cast<uint32_t>(std::clamp(pointer.x, bounds->left, bounds->right - 1) -
                                         bounds->left);
    const auto y =
        static_cast<uint32_t>(std::clamp(pointer.y, bounds->top, bounds->bottom - 1) - bounds->top);
    zwlr_virtual_pointer_v1_motion_absolute(m_virtualPointer, Milliseconds(), x, y, width, height);
    zwlr_virtual_pointer_v1_frame(m_virtualPointer);
    return Flush();
}

bool WaylandSession::MoveFakeInput(Point pointer) {
    if (m_lost || !m_fakeInput) {
        return false;
    }
    if (!m_fakeInputIntroduced) {
        org_kde_kwin_fake_input_authenticate(
            m_fakeInput, "ペンドレル",
            "マウスポインタを一定の間隔で動かし、画面のロックや退席中の表示を防ぎます");
        m_fakeInputIntroduced = true;
    }
    org_kde_kwin_fake_input_pointer_motion_absolute(m_fakeInput, wl_fixed_from_int(pointer.x),
                                                    wl_fixed_from_int(pointer.y));
    return Flush();
}

int WaylandSession::Descriptor() const {
    return wl_display_get_fd(m_display);
}

void WaylandSession::ReadEvents() {
    if (m_lost) {
        return;
    }
    if (wl_display_dispatch(m_display) < 0) {
        m_lost = true;
    }
}

bool WaylandSession::Flush() {
    // A full buffer (EAGAIN) still holds the request and goes out with the next flush.
    if (wl_display_flush(m_display) < 0 && errno != EAGAIN) {
        m_lost = true;
    }
    return !m_lost;
}

}  // namespace pendrel
