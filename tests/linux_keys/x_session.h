#pragma once

#include <sys/types.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

// What the key tests need of a real X server: a private one, clients that play the user's
// keyboard, the application that has the focus and a rival that grabs keys.
namespace pendrel::test {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
using EventPtr = std::unique_ptr<xcb_generic_event_t, FreeDeleter>;

constexpr xcb_keysym_t kKeysymA = 0x61;
constexpr xcb_keysym_t kKeysymEscape = 0xFF1B;
constexpr xcb_keysym_t kKeysymF1 = 0xFFBE;
constexpr xcb_keysym_t kKeysymShiftL = 0xFFE1;
constexpr xcb_keysym_t kKeysymControlL = 0xFFE3;
constexpr xcb_keysym_t kKeysymCapsLock = 0xFFE5;
constexpr xcb_keysym_t kKeysymNumLock = 0xFF7F;
constexpr xcb_keysym_t kKeysymLevel3Shift = 0xFE03;  // AltGr, on Mod5

// The F key with this number (1-12).
constexpr xcb_keysym_t FKey(int number) {
    return kKeysymF1 + static_cast<xcb_keysym_t>(number - 1);
}

// A private Xvfb for the whole test program, with openbox on it when asked. DISPLAY points
// at it while it runs. Start() says why on stderr when it fails.
class PrivateXServer {
public:
    static std::unique_ptr<PrivateXServer> Start(bool withOpenbox);
    ~PrivateXServer();

private:
    PrivateXServer() = default;
    pid_t m_server = -1;
    pid_t m_windowManager = -1;
};

// True when the program was asked to run under openbox ("--openbox", taken out of argv).
bool TakeOpenboxFlag(int& argc, char** argv);

// One client connection to the display.
class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    xcb_connection_t* get() const { return m_connection; }
    xcb_window_t Root() const { return m_root; }
    // A round trip: every event the server sent before it is queued here afterwards.
    void Sync();
    EventPtr NextQueued();
    // Waits for the next event, up to `timeout`.
    EventPtr WaitEvent(std::chrono::milliseconds timeout);

    // The keycodes the keysym is on, looked up in the current keyboard map.
    std::vector<xcb_keycode_t> Keycodes(xcb_keysym_t keysym);
    xcb_keycode_t Keycode(xcb_keysym_t keysym);

    // A passive grab on the root as another program would make it; true when granted.
    bool TryGrab(xcb_keycode_t keycode, uint16_t modifiers);
    void Ungrab(xcb_keycode_t keycode, uint16_t modifiers);
    // Whether this client can grab every lock variant of the key, letting each go again.
    bool CanGrabAllVariants(xcb_keycode_t keycode, uint16_t modifiers);

private:
    xcb_connection_t* m_connection;
    xcb_window_t m_root;
};

// The user's hands: key presses through XTest, so that they come from the server's keyboard.
class Keyboard {
public:
    void Down(xcb_keycode_t keycode);
    void Up(xcb_keycode_t keycode);
    // Presses (or lets go) a mouse button.
    void Button(uint8_t button, bool down);
    // Presses the keys in order and lets them go in reverse.
    void Type(const std::vector<xcb_keycode_t>& keys);
    // Brings CapsLock and NumLock to the given states (on the server's default keyboard map).
    void SetLocks(bool capsLock, bool numLock);
    // The modifier state the server holds now.
    uint16_t State();
    Connection& connection() { return m_connection; }

private:
    Connection m_connection;
};

// A plain window of another program, holding the keyboard focus: what it receives is what
// the application the user works in would have received.
class FocusedWindow {
public:
    FocusedWindow();
    ~FocusedWindow();
    // Gives it the focus again and waits until the server says it has it.
    void Focus();
    // Waits for a press of `marker` and returns the keycodes of the presses that came
    // before it; nullopt when the marker did not arrive in time.
    std::optional<std::vector<xcb_keycode_t>> PressesUntil(xcb_keycode_t marker);
    xcb_window_t window() const { return m_window; }

private:
    Connection m_connection;
    xcb_window_t m_window;
};

// The keyboard map and the modifier map, saved to be put back.
struct KeyboardMapping {
    xcb_keycode_t first = 0;
    uint8_t count = 0;
    uint8_t perKeycode = 0;
    std::vector<xcb_keysym_t> keysyms;
};
struct ModifierMapping {
    uint8_t perModifier = 0;
    std::vector<xcb_keycode_t> keycodes;
};
KeyboardMapping SaveKeyboardMapping(Connection& connection);
void RestoreKeyboardMapping(Connection& connection, const KeyboardMapping& mapping);
ModifierMapping SaveModifierMapping(Connection& connection);
void RestoreModifierMapping(Connection& connection, const ModifierMapping& mapping);
// A keycode with no keysym on it.
xcb_keycode_t UnusedKeycode(Connection& connection);
// Puts one keysym on the key, as `xmodmap -e 'keycode N = keysym'` does.
void SetKeysym(Connection& connection, xcb_keycode_t keycode, xcb_keysym_t keysym);
// Binds the key to one modifier only (0 Shift ... 3 Mod1 ... 7 Mod5).
void MoveToModifier(Connection& connection, xcb_keycode_t keycode, int modifier);

// Puts the keyboard and modifier maps back as they were, whatever happened meanwhile.
class MappingGuard {
public:
    explicit MappingGuard(Connection& connection)
        : m_connection(connection),
          m_keys(SaveKeyboardMapping(connection)),
          m_modifiers(SaveModifierMapping(connection)) {}
    ~MappingGuard() {
        RestoreKeyboardMapping(m_connection, m_keys);
        RestoreModifierMapping(m_connection, m_modifiers);
    }
    MappingGuard(const MappingGuard&) = delete;
    MappingGuard& operator=(const MappingGuard&) = delete;

private:
    Connection& m_connection;
    KeyboardMapping m_keys;
    ModifierMapping m_modifiers;
};

// The modifier masks of the lock variants every grab is made in.
inline constexpr uint16_t kLockVariants[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                                             XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

}  // namespace pendrel::test
