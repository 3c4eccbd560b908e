#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace pendrel {

// modAPI: the start and stop hotkeys, registered under global atoms.

// The atom names whose atoms identify the two hotkeys.
inline constexpr std::string_view kHotKeyStartAtomName = "HOTKEY1";
inline constexpr std::string_view kHotKeyStopAtomName = "HOTKEY2";

// Modifier and key numbers as the platform numbers them.
inline constexpr uint32_t kModShiftControl = 0x0004 | 0x0002;  // MOD_SHIFT + MOD_CONTROL
inline constexpr uint32_t kModNone = 0;
inline constexpr uint32_t kVkEscape = 0x1B;
inline constexpr uint32_t kVkF1 = 0x70;

struct HotKey {
    uint32_t modifiers;
    uint32_t virtualKey;
    friend bool operator==(const HotKey&, const HotKey&) = default;
};

// The key for a selected index of the start-key and stop-key lists; nothing for an index
// outside the table (no selection included), which registers no key.
std::optional<HotKey> StartHotKey(int16_t index);
std::optional<HotKey> StopHotKey(int16_t index);

// The identifiers of the registered keys: string atoms (0xC000-0xFFFF), so negative here.
inline int16_t g_intHotKeyStart = 0;
inline int16_t g_intHotKeyStop = 0;

// An identifier as it is registered and compared: widened with its sign.
constexpr int32_t WidenHotKeyId(int16_t atom) {
    return atom;
}

// What a hotkey message with this identifier asks of the form: 0 start, 1 stop, or
// nothing for an identifier that is neither key.
std::optional<int16_t> HotKeyMode(int32_t identifier);

// Receives the hotkeys: the main form's S_HotKey.
class HotKeyTarget {
public:
    virtual void S_HotKey(int16_t intMode) = 0;

protected:
    ~HotKeyTarget() = default;
};

// The platform services that registering the hotkeys uses, bound to the main window.
class HotKeyServices {
public:
    virtual ~HotKeyServices() = default;
    virtual int16_t AddAtom(std::string_view name) = 0;
    virtual void DeleteAtom(int16_t atom) = 0;
    virtual void Register(int32_t identifier, uint32_t modifiers, uint32_t virtualKey) = 0;
    virtual void Unregister(int32_t identifier) = 0;
    // S_HookWindow and F_UnhookWindow on the main window: hotkey messages reach `target`.
    virtual void HookWindow(HotKeyTarget& target) = 0;
    virtual void UnhookWindow() = 0;
};

}  // namespace pendrel
