// What every KeyGrabber must do, as one table of cases run against each platform's: the
// Win32 hotkeys under Wine (tests/win) and the X11 grabs on a private X server
// (tests/linux_keys). Each platform supplies a KeyHarness: its grabber, and the means to press
// keys as the user does while another program has the focus, and to play another program
// that wants the same keys. Portable on purpose: no platform headers.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

#include "core/hotkeys.h"
#include "core/ports/key_grabber.h"

namespace pendrel::key_grabber_cases {

struct Locks {
    bool capsLock = false;
    bool numLock = false;
};

class KeyHarness {
public:
    virtual ~KeyHarness() = default;
    // The grabber under test, its keys all let go when the harness ends.
    virtual KeyGrabber& Grabber() = 0;
    // Presses the chord as the user does, with the locks as given, while a window of another
    // program has the focus, and runs the program's event loop until all the press caused
    // has arrived. True when that window received the key.
    virtual bool Press(const KeyChord& chord, Locks locks) = 0;
    // Whether another program could take the chord now, in every lock variant the platform
    // tells apart; and whether it could take it in none of them.
    virtual bool FreeForOthers(const KeyChord& chord) = 0;
    virtual bool HeldAgainstOthers(const KeyChord& chord) = 0;
    // Another program takes the chord, as such programs commonly do, and lets it go again.
    virtual void HoldElsewhere(const KeyChord& chord) = 0;
    virtual void LetGoElsewhere(const KeyChord& chord) = 0;
    // The lock states whose presses must all count the same (where the platform tells them
    // apart at all).
    virtual std::vector<Locks> LockStates() = 0;
};

// The main form as far as the keys see it: what reached it, and how deep the handlings went.
class Recorder final : public HotKeyTarget {
public:
    void S_HotKey(int16_t intMode) override {
        ++m_depth;
        maxDepth = std::max(maxDepth, m_depth);
        modes.push_back(intMode);
        if (onKey) {
            onKey(intMode);
        }
        --m_depth;
    }

    std::vector<int16_t> modes;
    int maxDepth = 0;
    std::function<void(int16_t)> onKey;

private:
    int m_depth = 0;
};

using Modes = std::vector<int16_t>;

// What one press came to.
struct Pressed {
    Modes modes;     // the S_HotKey calls it caused
    bool elsewhere;  // the focused program received the key
    friend bool operator==(const Pressed&, const Pressed&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Pressed& pressed) {
        out << "{modes";
        for (const int16_t mode : pressed.modes) {
            out << ' ' << mode;
        }
        return out << (pressed.elsewhere ? ", the focused program got it}" : ", kept from it}");
    }
};

inline const Pressed kStarted{{kStartKeyMode}, false};
inline const Pressed kStopped{{kStopKeyMode}, false};
inline const Pressed kNotOurs{{}, true};

struct Context {
    KeyHarness& harness;
    Recorder& target;

    Pressed Press(const KeyChord& chord, Locks locks = {}) {
        const size_t before = target.modes.size();
        const bool elsewhere = harness.Press(chord, locks);
        return {
            Modes(target.modes.begin() + static_cast<std::ptrdiff_t>(before), target.modes.end()),
            elsewhere};
    }
    void Grab(int16_t start, int16_t stop) {
        harness.Grabber().GrabKeys(StartHotKey(start), StopHotKey(stop), target);
    }
    void Release() { harness.Grabber().ReleaseKeys(); }
};

inline const KeyChord kStartF1 = *StartHotKey(0);
inline const KeyChord kStartF2 = *StartHotKey(1);
inline const KeyChord kStartF3 = *StartHotKey(2);
inline const KeyChord kStopEscape = *StopHotKey(0);
inline const KeyChord kStopF5 = *StopHotKey(1);
// Chords of the same keys that the lists do not hold.
inline const KeyChord kShiftEscape{kModifierShift, kEscapeKey};
inline const KeyChord kControlEscape{kModifierControl, kEscapeKey};
inline const KeyChord kBareF1{kModifierNone, FunctionKey(1)};
inline const KeyChord kControlF1{kModifierControl, FunctionKey(1)};

struct KeyGrabberCase {
    const char* name;
    void (*run)(Context&);
};

inline const KeyGrabberCase kKeyGrabberCases[] = {
    {"grab: the two keys count in every lock state, and only with their own modifiers",
     [](Context& c) {
         c.Grab(0, 0);
         EXPECT_TRUE(c.harness.HeldAgainstOthers(kStartF1));
         EXPECT_TRUE(c.harness.HeldAgainstOthers(kStopEscape));
         for (const Locks locks : c.harness.LockStates()) {
             SCOPED_TRACE(testing::Message()
                          << "CapsLock " << locks.capsLock << ", NumLock " << locks.numLock);
             EXPECT_EQ(c.Press(kStartF1, locks), kStarted);
             EXPECT_EQ(c.Press(kStopEscape, locks), kStopped);
             EXPECT_EQ(c.Press(kShiftEscape, locks), kNotOurs);
         }
         for (const KeyChord& other : {kControlEscape, kBareF1, kControlF1}) {
             EXPECT_EQ(c.Press(other), kNotOurs);
         }
         EXPECT_TRUE(c.harness.FreeForOthers(kShiftEscape));
         EXPECT_EQ(c.target.maxDepth, 1);
     }},
    {"grab: each row of the two lists takes its own pair and no other list key",
     [](Context& c) {
         struct ListKey {
             KeyChord chord;
             int16_t mode;
             int16_t row;
         };
         std::vector<ListKey> every;
         for (int16_t row = 0; StartHotKey(row); ++row) {
             every.push_back({*StartHotKey(row), kStartKeyMode, row});
         }
         for (int16_t row = 0; StopHotKey(row); ++row) {
             every.push_back({*StopHotKey(row), kStopKeyMode, row});
         }
         for (int16_t row = 0; row <= 4; ++row) {
             SCOPED_TRACE(testing::Message() << "both lists at row " << row);
             c.Release();
             c.Grab(row, row);
             for (const ListKey& key : every) {
                 const Pressed expected = key.row == row ? Pressed{{key.mode}, false} : kNotOurs;
                 EXPECT_EQ(c.Press(key.chord), expected)
                     << (key.mode == kStartKeyMode ? "start" : "stop") << " key of row " << key.row;
             }
         }
     }},
    {"release: the keys go back to the focused program and to others, also a second time",
     [](Context& c) {
         c.Release();  // nothing held yet
         c.Grab(0, 0);
         c.Release();
         EXPECT_TRUE(c.harness.FreeForOthers(kStartF1));
         EXPECT_TRUE(c.harness.FreeForOthers(kStopEscape));
         for (const Locks locks : c.harness.LockStates()) {
             EXPECT_EQ(c.Press(kStopEscape, locks), kNotOurs);
         }
         EXPECT_EQ(c.Press(kStartF1), kNotOurs);
         c.Release();
         EXPECT_TRUE(c.harness.FreeForOthers(kStopEscape));
         c.Grab(0, 0);
         EXPECT_EQ(c.Press(kStopEscape), kStopped) << "taken again after two releases";
     }},
    {"grab twice: the second grab replaces the first, and one release lets it all go",
     [](Context& c) {
         c.Grab(0, 0);
         c.Grab(2, 1);
         EXPECT_EQ(c.Press(kStartF1), kNotOurs);
         EXPECT_EQ(c.Press(kStopEscape), kNotOurs);
         EXPECT_EQ(c.Press(kStartF3), kStarted);
         EXPECT_EQ(c.Press(kStopF5), kStopped);
         EXPECT_TRUE(c.harness.FreeForOthers(kStartF1));
         EXPECT_TRUE(c.harness.FreeForOthers(kStopEscape));

         c.Grab(2, 1);  // the same keys again: each press still counts once
         EXPECT_EQ(c.Press(kStartF3), kStarted);
         c.Release();
         EXPECT_TRUE(c.harness.FreeForOthers(kStartF3));
         EXPECT_TRUE(c.harness.FreeForOthers(kStopF5));
         EXPECT_EQ(c.Press(kStartF3), kNotOurs);
     }},
    {"a key another program holds is not taken, silently; the other key is",
     [](Context& c) {
         c.harness.HoldElsewhere(kStopEscape);
         c.Grab(0, 0);
         for (const Locks locks : c.harness.LockStates()) {
             EXPECT_TRUE(c.Press(kStopEscape, locks).modes.empty());
         }
         EXPECT_EQ(c.Press(kStartF1), kStarted);
         c.harness.LetGoElsewhere(kStopEscape);
         EXPECT_TRUE(c.harness.FreeForOthers(kStopEscape)) << "nothing of it stayed ours";
         EXPECT_EQ(c.Press(kStopEscape), kNotOurs) << "not taken later by itself";
         c.Release();
         c.Grab(0, 0);
         EXPECT_EQ(c.Press(kStopEscape), kStopped) << "the next grab takes it";
     }},
    {"no handling starts inside another: presses while a Start takes the keys again",
     [](Context& c) {
         c.Grab(0, 0);
         bool nested = false;
         std::vector<Pressed> inside;
         c.target.onKey = [&](int16_t mode) {
             if (mode != kStartKeyMode || nested) {
                 return;
             }
             nested = true;
             c.Release();
             c.Grab(0, 0);
             inside.push_back(c.Press(kStartF1));
             inside.push_back(c.Press(kStopEscape));
         };
         EXPECT_EQ(c.Press(kStartF1), kStarted);
         ASSERT_TRUE(nested);
         EXPECT_EQ(c.target.maxDepth, 1);
         // Still ours: none of them reached the focused program, none was handled.
         EXPECT_EQ(inside, (std::vector<Pressed>{{{}, false}, {{}, false}}));
         c.target.onKey = nullptr;
         EXPECT_EQ(c.Press(kStartF1), kStarted);
         EXPECT_EQ(c.Press(kStopEscape), kStopped);
         EXPECT_TRUE(c.harness.HeldAgainstOthers(kStartF1));
     }},
    {"a start key changed inside its own handling moves the grab",
     [](Context& c) {
         c.Grab(0, 0);
         c.target.onKey = [&](int16_t) {
             c.Release();
             c.Grab(1, 0);
         };
         EXPECT_EQ(c.Press(kStartF1), kStarted);
         EXPECT_TRUE(c.harness.FreeForOthers(kStartF1));
         EXPECT_EQ(c.Press(kStartF1), kNotOurs);
         EXPECT_EQ(c.Press(kStartF2), kStarted);
         EXPECT_EQ(c.target.maxDepth, 1);
     }},
};

// Every case with a harness of its own.
inline void RunKeyGrabberCases(const std::function<std::unique_ptr<KeyHarness>()>& makeHarness) {
    for (const KeyGrabberCase& row : kKeyGrabberCases) {
        SCOPED_TRACE(row.name);
        Recorder target;  // outlives the grabber that may still point at it
        const std::unique_ptr<KeyHarness> harness = makeHarness();
        Context context{*harness, target};
        row.run(context);
        harness->Grabber().ReleaseKeys();
    }
}

}  // namespace pendrel::key_grabber_cases
