#include "x11/motion_events_x11.h"

#include <xcb/xcb.h>
#include <xcb/xinput.h>
#include <xcb/xtest.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

namespace pendrel {
namespace {

constexpr uint32_t Bit(int event) {
    return 1u << event;
}

// A client of its own with one mapped window, and a second client that moves the pointer.
class X11MotionEventsTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(xcb_connection_has_error(client));
        ASSERT_FALSE(xcb_connection_has_error(mover));
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(client)).data;
        root = screen->root;
        const xcb_query_extension_reply_t* input = xcb_get_extension_data(client, &xcb_input_id);
        ASSERT_TRUE(input && input->present);
        inputOpcode = input->major_opcode;
        // XInput 2 selections are the client's once it has said which version it speaks.
        std::free(xcb_input_xi_query_version_reply(client, xcb_input_xi_query_version(client, 2, 2),
                                                   nullptr));
        window = xcb_generate_id(client);
        xcb_create_window(client, XCB_COPY_FROM_PARENT, window, root, 100, 100, 200, 100, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        xcb_map_window(client, window);
        Sync(client);
        MovePointer(10, 10);
    }
    void TearDown() override {
        xcb_disconnect(client);
        xcb_disconnect(mover);
    }

    static void Sync(xcb_connection_t* connection) {
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    }
    void MovePointer(int16_t x, int16_t y) {
        xcb_test_fake_input(mover, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, x, y, 0);
        Sync(mover);
    }

    void SelectDevices(const std::map<uint16_t, uint32_t>& masks) {
        if (masks.empty()) {
            return;
        }
        std::vector<uint32_t> words;
        for (const auto& [device, mask] : masks) {
            const xcb_input_event_mask_t header{device, 1};
            uint32_t word = 0;
            std::memcpy(&word, &header, sizeof word);
            words.push_back(word);
            words.push_back(mask);
        }
        xcb_generic_error_t* error = xcb_request_check(
            client, xcb_input_xi_select_events_checked(
                        client, window, static_cast<uint16_t>(masks.size()),
                        reinterpret_cast<const xcb_input_event_mask_t*>(words.data())));
        EXPECT_EQ(error, nullptr);
        std::free(error);
    }
    // The client's selection per device: the first word of each mask.
    std::map<uint16_t, uint32_t> DeviceMasks() {
        std::map<uint16_t, uint32_t> masks;
        xcb_input_xi_get_selected_events_reply_t* reply = xcb_input_xi_get_selected_events_reply(
            client, xcb_input_xi_get_selected_events(client, window), nullptr);
        for (auto it = xcb_input_xi_get_selected_events_masks_iterator(reply); it.rem > 0;
             xcb_input_event_mask_next(&it)) {
            masks[it.data->deviceid] = *xcb_input_event_mask_mask(it.data);
        }
        std::free(reply);
        return masks;
    }
    uint32_t CoreMask() {
        xcb_get_window_attributes_reply_t* reply = xcb_get_window_attributes_reply(
            client, xcb_get_window_attributes(client, window), nullptr);
        const uint32_t mask = reply ? reply->your_event_mask : 0;
        std::free(reply);
        return mask;
    }

    struct Seen {
        int motions = 0;
        int enters = 0;
    };
    // What came to the client for the window since the last look.
    Seen Events() {
        Sync(client);
        Seen seen;
        while (xcb_generic_event_t* event = xcb_poll_for_event(client)) {
            const uint8_t kind = event->response_type & 0x7F;
            seen.motions += kind == XCB_MOTION_NOTIFY;
            seen.enters += kind == XCB_ENTER_NOTIFY;
            if (kind == XCB_GE_GENERIC) {
                const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
                if (generic->extension == inputOpcode) {
                    seen.motions += generic->event_type == XCB_INPUT_MOTION;
                    seen.enters += generic->event_type == XCB_INPUT_ENTER;
                }
            }
            std::free(event);
        }
        return seen;
    }

    xcb_connection_t* client = xcb_connect(nullptr, nullptr);
    xcb_connection_t* mover = xcb_connect(nullptr, nullptr);
    xcb_window_t root = XCB_WINDOW_NONE;
    xcb_window_t window = XCB_WINDOW_NONE;
    uint8_t inputOpcode = 0;
};

// Stopped, the window gets no motion events of any kind, with XInput 2 or without, and still
// sees the pointer come in; resumed, it has back exactly what it selected.
TEST_F(X11MotionEventsTest, StopLeavesOutMotionOnlyAndResumePutsTheSelectionBack) {
    const struct {
        const char* name;
        std::map<uint16_t, uint32_t> devices;
        uint32_t core;
    } cases[] = {
        {"every device and the master devices, core crossings",
         {{XCB_INPUT_DEVICE_ALL, Bit(XCB_INPUT_BUTTON_PRESS) | Bit(XCB_INPUT_MOTION) |
                                     Bit(XCB_INPUT_ENTER) | Bit(XCB_INPUT_LEAVE) |
                                     Bit(XCB_INPUT_TOUCH_BEGIN) | Bit(XCB_INPUT_TOUCH_UPDATE) |
                                     Bit(XCB_INPUT_TOUCH_END)},
          {XCB_INPUT_DEVICE_ALL_MASTER, Bit(XCB_INPUT_MOTION) | Bit(XCB_INPUT_KEY_PRESS)}},
         XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_BUTTON_1_MOTION |
             XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_ENTER_WINDOW | XCB_EVENT_MASK_EXPOSURE},
        {"core events only",
         {},
         XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_BUTTON_MOTION |
             XCB_EVENT_MASK_ENTER_WINDOW | XCB_EVENT_MASK_KEY_PRESS},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        xcb_change_window_attributes(client, window, XCB_CW_EVENT_MASK, &c.core);
        SelectDevices(c.devices);
        std::map<uint16_t, uint32_t> quiet;
        for (const auto& [device, mask] : c.devices) {
            quiet[device] = mask & ~Bit(XCB_INPUT_MOTION);
        }
        MovePointer(10, 10);
        Events();

        X11MotionEvents events(client, window);
        ASSERT_TRUE(events.Stop());
        EXPECT_TRUE(events.Stopped());
        EXPECT_EQ(DeviceMasks(), quiet);
        EXPECT_EQ(CoreMask(),
                  c.core & ~(XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_BUTTON_1_MOTION |
                             XCB_EVENT_MASK_BUTTON_MOTION));
        MovePointer(150, 150);
        MovePointer(160, 150);
        const Seen stopped = Events();
        EXPECT_EQ(stopped.motions, 0);
        EXPECT_GT(stopped.enters, 0);

        events.Resume();
        EXPECT_FALSE(events.Stopped());
        EXPECT_EQ(DeviceMasks(), c.devices);
        EXPECT_EQ(CoreMask(), c.core);
        MovePointer(170, 150);
        EXPECT_GT(Events().motions, 0);
        MovePointer(10, 10);
        SelectDevices({{XCB_INPUT_DEVICE_ALL, 0}, {XCB_INPUT_DEVICE_ALL_MASTER, 0}});
    }
}

// A window that is gone has nothing to stop: nothing is changed, nothing is resumed.
TEST_F(X11MotionEventsTest, AWindowThatIsGoneIsNotStopped) {
    xcb_destroy_window(client, window);
    Sync(client);
    X11MotionEvents events(client, window);
    EXPECT_FALSE(events.Stop());
    EXPECT_FALSE(events.Stopped());
    events.Resume();
    EXPECT_FALSE(xcb_connection_has_error(client));
}

// The server keeps the pointer on the root window's screen (1024 x 768 here), each axis apart.
TEST_F(X11MotionEventsTest, MotionsLandOnTheScreenOfTheWindowsRoot) {
    X11MotionEvents events(client, window);
    EXPECT_EQ(events.Landing({-30, 900}), (Point{-30, 900})) << "not known before Stop";
    ASSERT_TRUE(events.Stop());
    const struct {
        Point requested;
        Point landing;
    } cases[] = {
        {{512, 384}, {512, 384}}, {{-30, 900}, {0, 767}},  {{1024, 768}, {1023, 767}},
        {{0, 0}, {0, 0}},         {{1023, -1}, {1023, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.requested.x << "," << c.requested.y);
        EXPECT_EQ(events.Landing(c.requested), c.landing);
        MovePointer(static_cast<int16_t>(c.requested.x), static_cast<int16_t>(c.requested.y));
        xcb_query_pointer_reply_t* pointer =
            xcb_query_pointer_reply(client, xcb_query_pointer(client, root), nullptr);
        ASSERT_NE(pointer, nullptr);
        EXPECT_EQ((Point{pointer->root_x, pointer->root_y}), c.landing) << "as the server has it";
        std::free(pointer);
    }
}

}  // namespace
}  // namespace pendrel
