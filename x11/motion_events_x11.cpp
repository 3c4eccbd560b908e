#include "x11/motion_events_x11.h"

#include <xcb/xinput.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include "x11/xcb_reply.h"

namespace pendrel {
namespace {

// Every core mask that brings motion: with or without a button down, and the hint.
constexpr uint32_t kCoreMotion = XCB_EVENT_MASK_POINTER_MOTION |
                                 XCB_EVENT_MASK_POINTER_MOTION_HINT |
                                 XCB_EVENT_MASK_BUTTON_1_MOTION | XCB_EVENT_MASK_BUTTON_2_MOTION |
                                 XCB_EVENT_MASK_BUTTON_3_MOTION | XCB_EVENT_MASK_BUTTON_4_MOTION |
                                 XCB_EVENT_MASK_BUTTON_5_MOTION | XCB_EVENT_MASK_BUTTON_MOTION;

bool HasXInput(xcb_connection_t* connection) {
    const xcb_query_extension_reply_t* extension =
        xcb_get_extension_data(connection, &xcb_input_id);
    return extension != nullptr && extension->present;
}

// The client's XInput 2 selection on the window, as the select request takes it.
bool ReadDeviceMasks(xcb_connection_t* connection, xcb_window_t window,
                     std::vector<uint32_t>& words) {
    words.clear();
    if (!HasXInput(connection)) {
        return true;  // nothing selected that way
    }
    const XcbReply<xcb_input_xi_get_selected_events_reply_t> reply(
        xcb_input_xi_get_selected_events_reply(
            connection, xcb_input_xi_get_selected_events(connection, window), nullptr));
    if (!reply) {
        return false;
    }
    for (auto masks = xcb_input_xi_get_selected_events_masks_iterator(reply.get()); masks.rem > 0;
         xcb_input_event_mask_next(&masks)) {
        uint32_t header = 0;
        std::memcpy(&header, masks.data, sizeof header);
        words.push_back(header);
        const uint32_t* mask = xcb_input_event_mask_mask(masks.data);
        words.insert(words.end(), mask, mask + xcb_input_event_mask_mask_length(masks.data));
    }
    return true;
}

size_t DeviceCount(const std::vector<uint32_t>& words) {
    size_t count = 0;
    for (size_t at = 0; at < words.size(); ++count) {
        at += 1 + reinterpret_cast<const xcb_input_event_mask_t*>(&words[at])->mask_len;
    }
    return count;
}

}  // namespace

X11MotionEvents::X11MotionEvents(xcb_connection_t* connection, xcb_window_t window)
    : m_connection(connection), m_window(window) {}

bool X11MotionEvents::Stop() {
    if (m_stopped) {
        return true;
    }
    const XcbReply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
        m_connection, xcb_get_window_attributes(m_connection, m_window), nullptr));
    const XcbReply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, m_window), nullptr));
    if (!attributes || !geometry || !ReadDeviceMasks(m_connection, m_window, m_deviceMasks)) {
        return false;
    }
    m_coreMask = attributes->your_event_mask;
    for (auto roots = xcb_setup_roots_iterator(xcb_get_setup(m_connection)); roots.rem > 0;
         xcb_screen_next(&roots)) {
        if (roots.data->root == geometry->root) {
            m_rootWidth = roots.data->width_in_pixels;
            m_rootHeight = roots.data->height_in_pixels;
        }
    }

    std::vector<uint32_t> quiet = m_deviceMasks;
    for (size_t at = 0; at < quiet.size();) {
        const auto length = reinterpret_cast<const xcb_input_event_mask_t*>(&quiet[at])->mask_len;
        if (length > 0) {
            // The first word holds the event types 0 to 31 in the server's order.
            quiet[at + 1] &= ~static_cast<uint32_t>(XCB_INPUT_XI_EVENT_MASK_MOTION);
        }
        at += 1 + length;
    }
    if (!Select(quiet, m_coreMask & ~kCoreMotion, true)) {
        Select(m_deviceMasks, m_coreMask, false);
        return false;
    }
    m_stopped = true;
    return true;
}

void X11MotionEvents::Resume() {
    if (!m_stopped) {
        return;
    }
    m_stopped = false;
    Select(m_deviceMasks, m_coreMask, false);
}

Point X11MotionEvents::Landing(Point requested) const {
    if (!m_stopped || m_rootWidth == 0 || m_rootHeight == 0) {
        return requested;
    }
    return {std::clamp(requested.x, 0, m_rootWidth - 1),
            std::clamp(requested.y, 0, m_rootHeight - 1)};
}

// The core mask and the XInput 2 masks in one go; `checked` waits for the server's answer.
bool X11MotionEvents::Select(const std::vector<uint32_t>& deviceMasks, uint32_t coreMask,
                             bool checked) {
    const xcb_void_cookie_t core =
        checked
            ? xcb_change_window_attributes_checked(m_connection, m_window, XCB_CW_EVENT_MASK,
                                                   &coreMask)
            : xcb_change_window_attributes(m_connection, m_window, XCB_CW_EVENT_MASK, &coreMask);
    std::optional<xcb_void_cookie_t> devices;
    const auto count = static_cast<uint16_t>(DeviceCount(deviceMasks));
    if (count > 0) {
        const auto* masks = reinterpret_cast<const xcb_input_event_mask_t*>(deviceMasks.data());
        devices = checked ? xcb_input_xi_select_events_checked(m_connection, m_window, count, masks)
                          : xcb_input_xi_select_events(m_connection, m_window, count, masks);
    }
    if (!checked) {
        xcb_flush(m_connection);
        return true;
    }
    const auto accepted = [this](xcb_void_cookie_t cookie) {
        xcb_generic_error_t* error = xcb_request_check(m_connection, cookie);
        const bool ok = error == nullptr;
        std::free(error);
        return ok;
    };
    // Both answers are read, whatever the first one says.
    const bool coreAccepted = accepted(core);
    return (!devices || accepted(*devices)) && coreAccepted;
}

}  // namespace pendrel
