#include "tests/linux_keys/x_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace pendrel::test {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

template <typename T>
using XcbPtr = std::unique_ptr<T, FreeDeleter>;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "x_session: %s\n", what);
    std::abort();
}

// Runs a program with its output silenced; it dies with the test program.
pid_t Spawn(const std::vector<std::string>& arguments) {
    const pid_t pid = fork();
    if (pid != 0) {
        return pid;
    }
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
}

void Stop(pid_t pid) {
    if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
}

// The display number Xvfb writes to its -displayfd once it accepts clients.
std::optional<int> ReadDisplayNumber(int fd) {
    std::string text;
    const auto deadline = Clock::now() + 20s;
    while (text.find('\n') == std::string::npos) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd pfd{fd, POLLIN, 0};
        if (left.count() <= 0 || poll(&pfd, 1, static_cast<int>(left.count())) <= 0) {
            return std::nullopt;
        }
        char buffer[32];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) {
            return std::nullopt;
        }
        text.append(buffer, static_cast<size_t>(n));
    }
    return std::stoi(text);
}

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
    XcbPtr<xcb_intern_atom_reply_t> reply{xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name),
        nullptr)};
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// A window manager that follows the EWMH says so on the root window once it runs.
bool WindowManagerRunning() {
    Connection connection;
    const xcb_atom_t check = Atom(connection.get(), "_NET_SUPPORTING_WM_CHECK");
    XcbPtr<xcb_get_property_reply_t> reply{xcb_get_property_reply(
        connection.get(),
        xcb_get_property(connection.get(), 0, connection.Root(), check, XCB_ATOM_WINDOW, 0, 1),
        nullptr)};
    return reply && xcb_get_property_value_length(reply.get()) == 4;
}

}  // namespace

bool TakeOpenboxFlag(int& argc, char** argv) {
    bool found = false;
    int out = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--openbox") == 0) {
            found = true;
        } else {
            argv[out++] = argv[i];
        }
    }
    argc = out;
    return found;
}

std::unique_ptr<PrivateXServer> PrivateXServer::Start(bool withOpenbox) {
    int fds[2];
    if (pipe(fds) != 0) {
        Fail("no pipe");
    }
    // Only the write end goes to Xvfb.
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    std::unique_ptr<PrivateXServer> session{new PrivateXServer};
    // -noreset: the server stays as it is when its last client leaves.
    session->m_server = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                               "1024x768x24", "-noreset", "-nolisten", "tcp"});
    close(fds[1]);
    const auto display = ReadDisplayNumber(fds[0]);
    close(fds[0]);
    if (!display) {
        std::fprintf(stderr, "x_session: Xvfb did not start\n");
        return nullptr;
    }
    std::string name = ":";
    name += std::to_string(*display);
    setenv("DISPLAY", name.c_str(), 1);
    if (withOpenbox) {
        session->m_windowManager = Spawn({"openbox"});
        const auto deadline = Clock::now() + 20s;
        while (!WindowManagerRunning()) {
            if (Clock::now() > deadline) {
                std::fprintf(stderr, "x_session: openbox did not start\n");
                return nullptr;
            }
            std::this_thread::sleep_for(50ms);
        }
    }
    return session;
}

PrivateXServer::~PrivateXServer() {
    Stop(m_windowManager);
    Stop(m_server);
}

Connection::Connection() : m_connection(xcb_connect(nullptr, nullptr)) {
    if (xcb_connection_has_error(m_connection)) {
        Fail("cannot connect to the display");
    }
    m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
}

Connection::~Connection() {
    xcb_disconnect(m_connection);
}

void Connection::Sync() {
    std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
}

EventPtr Connection::NextQueued() {
    return EventPtr{xcb_poll_for_queued_event(m_connection)};
}

EventPtr Connection::WaitEvent(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        if (EventPtr event{xcb_poll_for_event(m_connection)}) {
            return event;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            return nullptr;
        }
        pollfd pfd{xcb_get_file_descriptor(m_connection), POLLIN, 0};
        poll(&pfd, 1, static_cast<int>(left.count()));
    }
}

std::vector<xcb_keycode_t> Connection::Keycodes(xcb_keysym_t keysym) {
    std::vector<xcb_keycode_t> keycodes;
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(m_connection);
    if (XcbPtr<xcb_keycode_t> list{xcb_key_symbols_get_keycode(symbols, keysym)}) {
        for (const xcb_keycode_t* code = list.get(); *code != XCB_NO_SYMBOL; ++code) {
            keycodes.push_back(*code);
        }
    }
    xcb_key_symbols_free(symbols);
    return keycodes;
}

xcb_keycode_t Connection::Keycode(xcb_keysym_t keysym) {
    const auto keycodes = Keycodes(keysym);
    if (keycodes.empty()) {
        Fail("a keysym the test needs is on no key");
    }
    return keycodes.front();
}

bool Connection::TryGrab(xcb_keycode_t keycode, uint16_t modifiers) {
    XcbPtr<xcb_generic_error_t> error{xcb_request_check(
        m_connection, xcb_grab_key_checked(m_connection, 1, m_root, modifiers, keycode,
                                           XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC))};
    return error == nullptr;
}

void Connection::Ungrab(xcb_keycode_t keycode, uint16_t modifiers) {
    xcb_ungrab_key(m_connection, keycode, m_root, modifiers);
    Sync();
}

bool Connection::CanGrabAllVariants(xcb_keycode_t keycode, uint16_t modifiers) {
    bool all = true;
    for (uint16_t locks : kLockVariants) {
        const auto mask = static_cast<uint16_t>(modifiers | locks);
        if (TryGrab(keycode, mask)) {
            Ungrab(keycode, mask);
        } else {
            all = false;
        }
    }
    return all;
}

void Keyboard::Down(xcb_keycode_t keycode) {
    xcb_test_fake_input(m_connection.get(), XCB_KEY_PRESS, keycode, XCB_CURRENT_TIME,
                        XCB_WINDOW_NONE, 0, 0, 0);
    xcb_flush(m_connection.get());
}

void Keyboard::Up(xcb_keycode_t keycode) {
    xcb_test_fake_input(m_connection.get(), XCB_KEY_RELEASE, keycode, XCB_CURRENT_TIME,
                        XCB_WINDOW_NONE, 0, 0, 0);
    xcb_flush(m_connection.get());
}

void Keyboard::Button(uint8_t button, bool down) {
    xcb_test_fake_input(m_connection.get(), down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, button,
                        XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    m_connection.Sync();
}

void Keyboard::Type(const std::vector<xcb_keycode_t>& keys) {
    for (xcb_keycode_t key : keys) {
        Down(key);
    }
    for (auto key = keys.rbegin(); key != keys.rend(); ++key) {
        Up(*key);
    }
    m_connection.Sync();
}

uint16_t Keyboard::State() {
    XcbPtr<xcb_query_pointer_reply_t> pointer{xcb_query_pointer_reply(
        m_connection.get(), xcb_query_pointer(m_connection.get(), m_connection.Root()), nullptr)};
    return pointer ? pointer->mask : 0;
}

void Keyboard::SetLocks(bool capsLock, bool numLock) {
    XcbPtr<xcb_get_keyboard_control_reply_t> control{xcb_get_keyboard_control_reply(
        m_connection.get(), xcb_get_keyboard_control(m_connection.get()), nullptr)};
    // The indicators: bit 0 CapsLock, bit 1 NumLock.
    const bool capsOn = control && (control->led_mask & 1u);
    const bool numOn = control && (control->led_mask & 2u);
    if (capsOn != capsLock) {
        Type({m_connection.Keycode(kKeysymCapsLock)});
    }
    if (numOn != numLock) {
        Type({m_connection.Keycode(kKeysymNumLock)});
    }
}

FocusedWindow::FocusedWindow() : m_window(xcb_generate_id(m_connection.get())) {
    xcb_connection_t* c = m_connection.get();
    const uint32_t mask = XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE |
                          XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_FOCUS_CHANGE;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, m_window, m_connection.Root(), 0, 0, 400, 300, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_EVENT_MASK, &mask);
    // openbox, just started, may let a first map request pass unanswered: ask again.
    bool mapped = false;
    for (int attempt = 0; attempt < 20 && !mapped; ++attempt) {
        xcb_map_window(c, m_window);
        xcb_flush(c);
        while (EventPtr event = m_connection.WaitEvent(500ms)) {
            if ((event->response_type & 0x7F) == XCB_MAP_NOTIFY) {
                mapped = true;
                break;
            }
        }
    }
    if (!mapped) {
        Fail("the focus window was never mapped");
    }
    Focus();
}

FocusedWindow::~FocusedWindow() {
    xcb_destroy_window(m_connection.get(), m_window);
    m_connection.Sync();
}

void FocusedWindow::Focus() {
    xcb_connection_t* c = m_connection.get();
    const auto deadline = Clock::now() + 10s;
    for (;;) {
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, m_window, XCB_CURRENT_TIME);
        XcbPtr<xcb_get_input_focus_reply_t> focus{
            xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)};
        if (focus && focus->focus == m_window) {
            break;
        }
        if (Clock::now() > deadline) {
            Fail("the focus window never got the focus");
        }
        std::this_thread::sleep_for(20ms);
    }
    // Whatever was queued before belongs to earlier keys.
    m_connection.Sync();
    while (m_connection.NextQueued()) {
    }
}

std::optional<std::vector<xcb_keycode_t>> FocusedWindow::PressesUntil(xcb_keycode_t marker) {
    std::vector<xcb_keycode_t> presses;
    const auto deadline = Clock::now() + 10s;
    while (Clock::now() < deadline) {
        EventPtr event = m_connection.WaitEvent(
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()));
        if (!event || (event->response_type & 0x7F) != XCB_KEY_PRESS) {
            continue;
        }
        const auto* press = reinterpret_cast<const xcb_key_press_event_t*>(event.get());
        if (press->detail == marker) {
            return presses;
        }
        presses.push_back(press->detail);
    }
    return std::nullopt;
}

KeyboardMapping SaveKeyboardMapping(Connection& connection) {
    xcb_connection_t* c = connection.get();
    const xcb_setup_t* setup = xcb_get_setup(c);
    KeyboardMapping mapping;
    mapping.first = setup->min_keycode;
    mapping.count = static_cast<uint8_t>(setup->max_keycode - setup->min_keycode + 1);
    XcbPtr<xcb_get_keyboard_mapping_reply_t> reply{xcb_get_keyboard_mapping_reply(
        c, xcb_get_keyboard_mapping(c, mapping.first, mapping.count), nullptr)};
    if (!reply) {
        Fail("no keyboard map");
    }
    mapping.perKeycode = reply->keysyms_per_keycode;
    const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(reply.get());
    mapping.keysyms.assign(keysyms, keysyms + xcb_get_keyboard_mapping_keysyms_length(reply.get()));
    return mapping;
}

void RestoreKeyboardMapping(Connection& connection, const KeyboardMapping& mapping) {
    xcb_change_keyboard_mapping(connection.get(), mapping.count, mapping.first, mapping.perKeycode,
                                mapping.keysyms.data());
    connection.Sync();
}

ModifierMapping SaveModifierMapping(Connection& connection) {
    xcb_connection_t* c = connection.get();
    XcbPtr<xcb_get_modifier_mapping_reply_t> reply{
        xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr)};
    if (!reply) {
        Fail("no modifier map");
    }
    ModifierMapping mapping;
    mapping.perModifier = reply->keycodes_per_modifier;
    const xcb_keycode_t* keycodes = xcb_get_modifier_mapping_keycodes(reply.get());
    mapping.keycodes.assign(keycodes, keycodes + 8 * mapping.perModifier);
    return mapping;
}

void RestoreModifierMapping(Connection& connection, const ModifierMapping& mapping) {
    xcb_connection_t* c = connection.get();
    // Busy while a key it names is down; the tests let every key go first.
    for (int attempt = 0; attempt < 50; ++attempt) {
        XcbPtr<xcb_set_modifier_mapping_reply_t> reply{xcb_set_modifier_mapping_reply(
            c, xcb_set_modifier_mapping(c, mapping.perModifier, mapping.keycodes.data()), nullptr)};
        if (reply && reply->status == XCB_MAPPING_STATUS_SUCCESS) {
            return;
        }
        std::this_thread::sleep_for(20ms);
    }
    Fail("the modifier map could not be set");
}

xcb_keycode_t UnusedKeycode(Connection& connection) {
    const KeyboardMapping mapping = SaveKeyboardMapping(connection);
    for (int i = mapping.count - 1; i >= 0; --i) {
        const auto begin = mapping.keysyms.begin() + i * mapping.perKeycode;
        if (std::all_of(begin, begin + mapping.perKeycode,
                        [](xcb_keysym_t keysym) { return keysym == XCB_NO_SYMBOL; })) {
            return static_cast<xcb_keycode_t>(mapping.first + i);
        }
    }
    Fail("every key has a keysym");
}

void SetKeysym(Connection& connection, xcb_keycode_t keycode, xcb_keysym_t keysym) {
    const KeyboardMapping mapping = SaveKeyboardMapping(connection);
    std::vector<xcb_keysym_t> keysyms(mapping.perKeycode, XCB_NO_SYMBOL);
    keysyms[0] = keysym;
    xcb_change_keyboard_mapping(connection.get(), 1, keycode, mapping.perKeycode, keysyms.data());
    connection.Sync();
}

void MoveToModifier(Connection& connection, xcb_keycode_t keycode, int modifier) {
    ModifierMapping mapping = SaveModifierMapping(connection);
    std::replace(mapping.keycodes.begin(), mapping.keycodes.end(), keycode, xcb_keycode_t{0});
    // One more slot for every modifier, so there is room whatever the map holds.
    ModifierMapping wider;
    wider.perModifier = static_cast<uint8_t>(mapping.perModifier + 1);
    for (int m = 0; m < 8; ++m) {
        const auto row = mapping.keycodes.begin() + m * mapping.perModifier;
        wider.keycodes.insert(wider.keycodes.end(), row, row + mapping.perModifier);
        wider.keycodes.push_back(m == modifier ? keycode : xcb_keycode_t{0});
    }
    RestoreModifierMapping(connection, wider);
}

}  // namespace pendrel::test
