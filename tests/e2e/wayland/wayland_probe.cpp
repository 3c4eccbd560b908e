// A native Wayland client for the end-to-end tests: what the compositor itself sees and does,
// without Xwayland in between.
//
//   wayland_probe globals
//       prints "global NAME VERSION" for each global the compositor shows this client
//   wayland_probe record [--idle MS] [--type-key CODE[+CODE...]]
//       maps a fullscreen surface and prints one line per event it receives until it is
//       ended; with --type-key, types that evdev key once its own surface has the focus (a
//       chord: the keys pressed in order and released the other way round)
//   wayland_probe move [--extent W,H] [X,Y ...]
//       moves the compositor's pointer absolutely to each layout point in turn, or to the
//       "X Y" points of its standard input, one per line, until end of input
//
// Every line is "<ms> <event> [values]", the milliseconds of CLOCK_MONOTONIC (the clock of
// Python's time.monotonic()), flushed at once:
//   record: configure W H | ready W H | capabilities [pointer] [keyboard] |
//           enter X Y | motion X Y | leave | button CODE pressed|released |
//           focus-in | focus-out | key CODE pressed|released |
//           idle-watch ext|kde MS | idle ext|kde | resumed ext|kde | typed CODE
//   move:   device wlr|kde | moved X Y
// Surface coordinates are wl_fixed values as decimals. "capabilities" comes once the
// compositor has taken this client's requests for the seat's devices, so input sent after it
// reaches the recorder; "moved" once the compositor has taken the motion.
// Exit status: 0 at the end of a move or of globals, 1 when the compositor lacks what a mode
// needs or the connection breaks, 2 for a misused command line.

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include "ext-idle-notify-v1-client-protocol.h"
#include "fake-input-client-protocol.h"
#include "idle-client-protocol.h"
#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace {

constexpr char kUsage[] =
    "usage: wayland_probe globals\n"
    "       wayland_probe record [--idle MS] [--type-key CODE]\n"
    "       wayland_probe move [--extent W,H] [X,Y ...]\n";
// What a surface gets when the compositor leaves its size to it and no output is known.
constexpr int kFallbackWidth = 640;
constexpr int kFallbackHeight = 480;

double NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

// One event line; printf-style rest after the timestamp.
template <typename... Args>
void Say(const char* format, Args... args) {
  std::printf("%.3f ", NowMs());
  if constexpr (sizeof...(Args) == 0) {
    std::fputs(format, stdout);
  } else {
    std::printf(format, args...);
  }
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

struct Output {
  wl_output* m_output = nullptr;
  int m_x = 0;
  int m_y = 0;
  int m_width = 0;
  int m_height = 0;
  int m_scale = 1;
};

struct Probe {
  wl_display* m_display = nullptr;
  wl_registry* m_registry = nullptr;
  wl_compositor* m_compositor = nullptr;
  wl_shm* m_shm = nullptr;
  wl_seat* m_seat = nullptr;
  xdg_wm_base* m_wmBase = nullptr;
  ext_idle_notifier_v1* m_extIdle = nullptr;
  org_kde_kwin_idle* m_kdeIdle = nullptr;
  zwlr_virtual_pointer_manager_v1* m_wlrPointers = nullptr;
  zwp_virtual_keyboard_manager_v1* m_wlrKeyboards = nullptr;
  org_kde_kwin_fake_input* m_fakeInput = nullptr;
  std::vector<Output*> m_outputs;
  bool m_listGlobals = false;

  // record
  wl_surface* m_surface = nullptr;
  xdg_surface* m_xdgSurface = nullptr;
  xdg_toplevel* m_toplevel = nullptr;
  int m_pendingWidth = 0;
  int m_pendingHeight = 0;
  int m_width = 0;
  int m_height = 0;
  wl_buffer* m_buffer = nullptr;
  bool m_ready = false;
  wl_pointer* m_pointer = nullptr;
  wl_keyboard* m_keyboard = nullptr;
  bool m_focused = false;
  std::optional<uint32_t> m_typeKey;
  std::vector<uint32_t> m_chord;  // what --type-key presses, in order
  bool m_typed = false;
  zwp_virtual_keyboard_v1* m_virtualKeyboard = nullptr;
  bool m_typistReady = false;
  uint32_t m_capabilities = 0;
};

// -- buffers -------------------------------------------------------------------------------

wl_buffer* MakeBuffer(Probe& probe, int width, int height) {
  const int stride = width * 4;
  const size_t size = static_cast<size_t>(stride) * static_cast<size_t>(height);
  const int fd = memfd_create("wayland_probe", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, static_cast<off_t>(size)) != 0) {
    std::fprintf(stderr, "wayland_probe: no shared memory for the buffer: %s\n",
                 std::strerror(errno));
    std::exit(1);
  }
  void* pixels = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (pixels == MAP_FAILED) {
    std::fprintf(stderr, "wayland_probe: mmap: %s\n", std::strerror(errno));
    std::exit(1);
  }
  // Mid grey: the surface is there to be under the pointer, not to be looked at.
  std::memset(pixels, 0x80, size);
  munmap(pixels, size);
  wl_shm_pool* pool = wl_shm_create_pool(probe.m_shm, fd, static_cast<int32_t>(size));
  wl_buffer* buffer =
      wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
  wl_shm_pool_destroy(pool);
  close(fd);
  return buffer;
}

// -- typing one key ------------------------------------------------------------------------

void SendKey(Probe& probe, uint32_t code, bool pressed) {
  if (probe.m_fakeInput) {
    org_kde_kwin_fake_input_keyboard_key(probe.m_fakeInput, code, pressed ? 1 : 0);
  } else {
    zwp_virtual_keyboard_v1_key(probe.m_virtualKeyboard, static_cast<uint32_t>(NowMs()), code,
                                pressed ? WL_KEYBOARD_KEY_STATE_PRESSED
                                        : WL_KEYBOARD_KEY_STATE_RELEASED);
  }
}

// A virtual keyboard needs a keymap before its first key: the standard evdev/us one, so that
// every key (function keys included) means what it means on a real keyboard.
bool GiveKeymap(Probe& probe) {
  xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  const xkb_rule_names names{"evdev", "pc105", "us", "", ""};
  xkb_keymap* keymap =
      context ? xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS) : nullptr;
  char* text = keymap ? xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1) : nullptr;
  bool given = false;
  if (text) {
    const size_t size = std::strlen(text) + 1;
    const int fd = memfd_create("wayland_probe_keymap", MFD_CLOEXEC);
    if (fd >= 0 && write(fd, text, size) == static_cast<ssize_t>(size)) {
      zwp_virtual_keyboard_v1_keymap(probe.m_virtualKeyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1,
                                     fd, static_cast<uint32_t>(size));
      given = true;
    }
    if (fd >= 0) close(fd);
    std::free(text);
  }
  xkb_keymap_unref(keymap);
  xkb_context_unref(context);
  return given;
}

void TypedDone(void* data, wl_callback* callback, uint32_t) {
  auto& probe = *static_cast<Probe*>(data);
  wl_callback_destroy(callback);
  Say("typed %u", *probe.m_typeKey);
}
const wl_callback_listener kTypedListener{TypedDone};

// Types once: the surface is on screen and has the keyboard focus, so the key goes where a
// user's would.
void TypeWhenFocused(Probe& probe) {
  if (!probe.m_typeKey || probe.m_typed || !probe.m_ready || !probe.m_focused ||
      !probe.m_typistReady)
    return;
  probe.m_typed = true;
  for (const uint32_t code : probe.m_chord) SendKey(probe, code, true);
  for (auto code = probe.m_chord.rbegin(); code != probe.m_chord.rend(); ++code) {
    SendKey(probe, *code, false);
  }
  wl_callback_add_listener(wl_display_sync(probe.m_display), &kTypedListener, &probe);
}

void TypistReady(void* data, wl_callback* callback, uint32_t) {
  auto& probe = *static_cast<Probe*>(data);
  wl_callback_destroy(callback);
  probe.m_typistReady = true;
  TypeWhenFocused(probe);
}
const wl_callback_listener kTypistListener{TypistReady};

// The typing device exists before the key is due: on wlroots a seat has no keyboard (and the
// surface no keyboard focus to be told of) until one does.
bool MakeTypist(Probe& probe) {
  if (probe.m_fakeInput) {
    if (org_kde_kwin_fake_input_get_version(probe.m_fakeInput) < 4) {
      std::fprintf(stderr, "wayland_probe: this fake input cannot type keys\n");
      return false;
    }
    org_kde_kwin_fake_input_authenticate(probe.m_fakeInput, "wayland_probe", "end-to-end tests");
  } else if (probe.m_wlrKeyboards && probe.m_seat) {
    probe.m_virtualKeyboard =
        zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(probe.m_wlrKeyboards, probe.m_seat);
    if (!GiveKeymap(probe)) {
      std::fprintf(stderr, "wayland_probe: no evdev/us keymap from xkbcommon\n");
      return false;
    }
  } else {
    std::fprintf(stderr, "wayland_probe: the compositor offers no way to type keys "
                         "(org_kde_kwin_fake_input, zwp_virtual_keyboard_manager_v1)\n");
    return false;
  }
  wl_callback_add_listener(wl_display_sync(probe.m_display), &kTypistListener, &probe);
  return true;
}

// -- the seat ------------------------------------------------------------------------------

const char* KeyState(uint32_t state) {
  return state == WL_POINTER_BUTTON_STATE_PRESSED ? "pressed" : "released";
}

void PointerEnter(void*, wl_pointer*, uint32_t, wl_surface*, wl_fixed_t x, wl_fixed_t y) {
  Say("enter %.2f %.2f", wl_fixed_to_double(x), wl_fixed_to_double(y));
}
void PointerLeave(void*, wl_pointer*, uint32_t, wl_surface*) { Say("leave"); }
void PointerMotion(void*, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y) {
  Say("motion %.2f %.2f", wl_fixed_to_double(x), wl_fixed_to_double(y));
}
void PointerButton(void*, wl_pointer*, uint32_t, uint32_t, uint32_t button, uint32_t state) {
  Say("button %u %s", button, KeyState(state));
}
void PointerAxis(void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {}
void PointerFrame(void*, wl_pointer*) {}
void PointerAxisSource(void*, wl_pointer*, uint32_t) {}
void PointerAxisStop(void*, wl_pointer*, uint32_t, uint32_t) {}
void PointerAxisDiscrete(void*, wl_pointer*, uint32_t, int32_t) {}
void PointerAxisValue120(void*, wl_pointer*, uint32_t, int32_t) {}
const wl_pointer_listener kPointerListener{
    PointerEnter,      PointerLeave,    PointerMotion,       PointerButton,      PointerAxis,
    PointerFrame,      PointerAxisSource, PointerAxisStop,   PointerAxisDiscrete, PointerAxisValue120};

void KeyboardKeymap(void*, wl_keyboard*, uint32_t, int32_t fd, uint32_t) { close(fd); }
void KeyboardEnter(void* data, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {
  auto& probe = *static_cast<Probe*>(data);
  probe.m_focused = true;
  Say("focus-in");
  TypeWhenFocused(probe);
}
void KeyboardLeave(void* data, wl_keyboard*, uint32_t, wl_surface*) {
  static_cast<Probe*>(data)->m_focused = false;
  Say("focus-out");
}
void KeyboardKey(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t key, uint32_t state) {
  Say("key %u %s", key, state == WL_KEYBOARD_KEY_STATE_PRESSED ? "pressed" : "released");
}
void KeyboardModifiers(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {}
void KeyboardRepeat(void*, wl_keyboard*, int32_t, int32_t) {}
const wl_keyboard_listener kKeyboardListener{KeyboardKeymap, KeyboardEnter,     KeyboardLeave,
                                             KeyboardKey,    KeyboardModifiers, KeyboardRepeat};

void CapabilitiesTaken(void* data, wl_callback* callback, uint32_t) {
  auto& probe = *static_cast<Probe*>(data);
  wl_callback_destroy(callback);
  Say("capabilities%s%s", probe.m_pointer ? " pointer" : "", probe.m_keyboard ? " keyboard" : "");
}
const wl_callback_listener kCapabilitiesListener{CapabilitiesTaken};

// Devices come and go with the virtual ones other clients make (a wlroots seat has no pointer
// until a virtual pointer exists): follow them.
void SeatCapabilities(void* data, wl_seat* seat, uint32_t capabilities) {
  auto& probe = *static_cast<Probe*>(data);
  probe.m_capabilities = capabilities;
  if (probe.m_surface == nullptr) return;  // only the recorder takes the devices
  const bool pointer = capabilities & WL_SEAT_CAPABILITY_POINTER;
  const bool keyboard = capabilities & WL_SEAT_CAPABILITY_KEYBOARD;
  if (pointer && !probe.m_pointer) {
    probe.m_pointer = wl_seat_get_pointer(seat);
    wl_pointer_add_listener(probe.m_pointer, &kPointerListener, &probe);
  } else if (!pointer && probe.m_pointer) {
    wl_pointer_release(probe.m_pointer);
    probe.m_pointer = nullptr;
  }
  if (keyboard && !probe.m_keyboard) {
    probe.m_keyboard = wl_seat_get_keyboard(seat);
    wl_keyboard_add_listener(probe.m_keyboard, &kKeyboardListener, &probe);
  } else if (!keyboard && probe.m_keyboard) {
    wl_keyboard_release(probe.m_keyboard);
    probe.m_keyboard = nullptr;
  }
  wl_callback_add_listener(wl_display_sync(probe.m_display), &kCapabilitiesListener, &probe);
}
void SeatName(void*, wl_seat*, const char*) {}
const wl_seat_listener kSeatListener{SeatCapabilities, SeatName};

// -- outputs -------------------------------------------------------------------------------

void OutputGeometry(void* data, wl_output*, int32_t x, int32_t y, int32_t, int32_t, int32_t,
                    const char*, const char*, int32_t) {
  auto& output = *static_cast<Output*>(data);
  output.m_x = x;
  output.m_y = y;
}
void OutputMode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t) {
  auto& output = *static_cast<Output*>(data);
  if (flags & WL_OUTPUT_MODE_CURRENT) {
    output.m_width = width;
    output.m_height = height;
  }
}
void OutputDone(void*, wl_output*) {}
void OutputScale(void* data, wl_output*, int32_t factor) {
  static_cast<Output*>(data)->m_scale = factor > 0 ? factor : 1;
}
void OutputText(void*, wl_output*, const char*) {}
const wl_output_listener kOutputListener{OutputGeometry, OutputMode,  OutputDone,
                                         OutputScale,    OutputText, OutputText};

// -- the surface ---------------------------------------------------------------------------

void WmPing(void*, xdg_wm_base* wmBase, uint32_t serial) { xdg_wm_base_pong(wmBase, serial); }
const xdg_wm_base_listener kWmBaseListener{WmPing};

void FirstFrame(void* data, wl_callback* callback, uint32_t) {
  auto& probe = *static_cast<Probe*>(data);
  wl_callback_destroy(callback);
  if (probe.m_ready) return;
  probe.m_ready = true;
  Say("ready %d %d", probe.m_width, probe.m_height);
  TypeWhenFocused(probe);
}
const wl_callback_listener kFrameListener{FirstFrame};

void SurfaceConfigure(void* data, xdg_surface* surface, uint32_t serial) {
  auto& probe = *static_cast<Probe*>(data);
  xdg_surface_ack_configure(surface, serial);
  int width = probe.m_pendingWidth;
  int height = probe.m_pendingHeight;
  if (width <= 0 || height <= 0) {
    const Output* first = probe.m_outputs.empty() ? nullptr : probe.m_outputs.front();
    width = first && first->m_width > 0 ? first->m_width / first->m_scale : kFallbackWidth;
    height = first && first->m_height > 0 ? first->m_height / first->m_scale : kFallbackHeight;
  }
  Say("configure %d %d", width, height);
  if (probe.m_buffer && width == probe.m_width && height == probe.m_height) {
    wl_surface_commit(probe.m_surface);
    return;
  }
  if (probe.m_buffer) wl_buffer_destroy(probe.m_buffer);
  probe.m_width = width;
  probe.m_height = height;
  probe.m_buffer = MakeBuffer(probe, width, height);
  wl_surface_attach(probe.m_surface, probe.m_buffer, 0, 0);
  wl_surface_damage(probe.m_surface, 0, 0, width, height);
  // The first frame shown means the surface is mapped and can take the pointer.
  if (!probe.m_ready) {
    wl_callback_add_listener(wl_surface_frame(probe.m_surface), &kFrameListener, &probe);
  }
  wl_surface_commit(probe.m_surface);
}
const xdg_surface_listener kSurfaceListener{SurfaceConfigure};

void ToplevelConfigure(void* data, xdg_toplevel*, int32_t width, int32_t height, wl_array*) {
  auto& probe = *static_cast<Probe*>(data);
  probe.m_pendingWidth = width;
  probe.m_pendingHeight = height;
}
void ToplevelClose(void*, xdg_toplevel*) {}
void ToplevelBounds(void*, xdg_toplevel*, int32_t, int32_t) {}
void ToplevelCapabilities(void*, xdg_toplevel*, wl_array*) {}
const xdg_toplevel_listener kToplevelListener{ToplevelConfigure, ToplevelClose, ToplevelBounds,
                                              ToplevelCapabilities};

// -- idle ----------------------------------------------------------------------------------

void ExtIdled(void*, ext_idle_notification_v1*) { Say("idle ext"); }
void ExtResumed(void*, ext_idle_notification_v1*) { Say("resumed ext"); }
const ext_idle_notification_v1_listener kExtIdleListener{ExtIdled, ExtResumed};

void KdeIdle(void*, org_kde_kwin_idle_timeout*) { Say("idle kde"); }
void KdeResumed(void*, org_kde_kwin_idle_timeout*) { Say("resumed kde"); }
const org_kde_kwin_idle_timeout_listener kKdeIdleListener{KdeIdle, KdeResumed};

// Every idle protocol the compositor has, each on its own line: they need not agree.
void WatchIdle(Probe& probe, uint32_t timeoutMs) {
  if (probe.m_extIdle) {
    auto* notification =
        ext_idle_notifier_v1_get_idle_notification(probe.m_extIdle, timeoutMs, probe.m_seat);
    ext_idle_notification_v1_add_listener(notification, &kExtIdleListener, &probe);
    Say("idle-watch ext %u", timeoutMs);
  }
  if (probe.m_kdeIdle) {
    auto* timeout = org_kde_kwin_idle_get_idle_timeout(probe.m_kdeIdle, probe.m_seat, timeoutMs);
    org_kde_kwin_idle_timeout_add_listener(timeout, &kKdeIdleListener, &probe);
    Say("idle-watch kde %u", timeoutMs);
  }
}

// -- globals -------------------------------------------------------------------------------

template <typename T>
T* Bind(wl_registry* registry, uint32_t name, const wl_interface* interface, uint32_t offered,
        uint32_t wanted) {
  return static_cast<T*>(wl_registry_bind(registry, name, interface, std::min(offered, wanted)));
}

void RegistryGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface,
                    uint32_t version) {
  auto& probe = *static_cast<Probe*>(data);
  const std::string_view is = interface;
  if (probe.m_listGlobals) Say("global %s %u", interface, version);
  if (is == wl_compositor_interface.name) {
    probe.m_compositor = Bind<wl_compositor>(registry, name, &wl_compositor_interface, version, 4);
  } else if (is == wl_shm_interface.name) {
    probe.m_shm = Bind<wl_shm>(registry, name, &wl_shm_interface, version, 1);
  } else if (is == wl_seat_interface.name && !probe.m_seat) {
    probe.m_seat = Bind<wl_seat>(registry, name, &wl_seat_interface, version, 5);
    wl_seat_add_listener(probe.m_seat, &kSeatListener, &probe);
  } else if (is == wl_output_interface.name) {
    auto* output = new Output;
    output->m_output = Bind<wl_output>(registry, name, &wl_output_interface, version, 2);
    wl_output_add_listener(output->m_output, &kOutputListener, output);
    probe.m_outputs.push_back(output);
  } else if (is == xdg_wm_base_interface.name) {
    probe.m_wmBase = Bind<xdg_wm_base>(registry, name, &xdg_wm_base_interface, version, 2);
    xdg_wm_base_add_listener(probe.m_wmBase, &kWmBaseListener, &probe);
  } else if (is == ext_idle_notifier_v1_interface.name) {
    probe.m_extIdle =
        Bind<ext_idle_notifier_v1>(registry, name, &ext_idle_notifier_v1_interface, version, 1);
  } else if (is == org_kde_kwin_idle_interface.name) {
    probe.m_kdeIdle =
        Bind<org_kde_kwin_idle>(registry, name, &org_kde_kwin_idle_interface, version, 1);
  } else if (is == zwlr_virtual_pointer_manager_v1_interface.name) {
    probe.m_wlrPointers = Bind<zwlr_virtual_pointer_manager_v1>(
        registry, name, &zwlr_virtual_pointer_manager_v1_interface, version, 1);
  } else if (is == zwp_virtual_keyboard_manager_v1_interface.name) {
    probe.m_wlrKeyboards = Bind<zwp_virtual_keyboard_manager_v1>(
        registry, name, &zwp_virtual_keyboard_manager_v1_interface, version, 1);
  } else if (is == org_kde_kwin_fake_input_interface.name) {
    probe.m_fakeInput = Bind<org_kde_kwin_fake_input>(registry, name,
                                                      &org_kde_kwin_fake_input_interface, version, 4);
  }
}
void RegistryRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistryListener{RegistryGlobal, RegistryRemove};

// -- modes ---------------------------------------------------------------------------------

std::optional<uint32_t> ParseNumber(const char* text) {
  char* end = nullptr;
  errno = 0;
  const unsigned long value = std::strtoul(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || value > UINT32_MAX || text[0] == '-')
    return std::nullopt;
  return static_cast<uint32_t>(value);
}

std::optional<std::pair<int, int>> ParsePair(std::string text) {
  for (char& c : text) {
    if (c == ',') c = ' ';
  }
  int x = 0;
  int y = 0;
  char rest = 0;
  if (std::sscanf(text.c_str(), "%d %d %c", &x, &y, &rest) != 2) return std::nullopt;
  return std::pair{x, y};
}

int Dispatch(Probe& probe) {
  while (wl_display_dispatch(probe.m_display) != -1) {
  }
  const int error = wl_display_get_error(probe.m_display);
  std::fprintf(stderr, "wayland_probe: the connection ended: %s\n", std::strerror(error));
  return 1;
}

int Record(Probe& probe, std::optional<uint32_t> idleMs) {
  if (!probe.m_compositor || !probe.m_shm || !probe.m_wmBase || !probe.m_seat) {
    std::fprintf(stderr, "wayland_probe: the compositor lacks wl_compositor, wl_shm, "
                         "xdg_wm_base or wl_seat\n");
    return 1;
  }
  if (idleMs) {
    if (!probe.m_extIdle && !probe.m_kdeIdle) {
      std::fprintf(stderr, "wayland_probe: the compositor offers no idle protocol "
                           "(ext_idle_notifier_v1, org_kde_kwin_idle)\n");
      return 1;
    }
    WatchIdle(probe, *idleMs);
  }
  if (probe.m_typeKey && !MakeTypist(probe)) return 1;
  probe.m_surface = wl_compositor_create_surface(probe.m_compositor);
  probe.m_xdgSurface = xdg_wm_base_get_xdg_surface(probe.m_wmBase, probe.m_surface);
  xdg_surface_add_listener(probe.m_xdgSurface, &kSurfaceListener, &probe);
  probe.m_toplevel = xdg_surface_get_toplevel(probe.m_xdgSurface);
  xdg_toplevel_add_listener(probe.m_toplevel, &kToplevelListener, &probe);
  xdg_toplevel_set_title(probe.m_toplevel, "wayland_probe");
  xdg_toplevel_set_app_id(probe.m_toplevel, "wayland_probe");
  xdg_toplevel_set_fullscreen(probe.m_toplevel, nullptr);
  wl_surface_commit(probe.m_surface);
  // The seat's first capabilities came before there was a surface to care about them.
  SeatCapabilities(&probe, probe.m_seat, probe.m_capabilities);
  return Dispatch(probe);
}

// The layout's bounding box, which a wlroots absolute motion spans.
std::pair<std::pair<int, int>, std::pair<int, int>> LayoutBox(const Probe& probe) {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool first = true;
  for (const Output* output : probe.m_outputs) {
    const int width = output->m_width / output->m_scale;
    const int height = output->m_height / output->m_scale;
    if (first) {
      left = output->m_x, top = output->m_y;
      right = output->m_x + width, bottom = output->m_y + height;
      first = false;
    }
    left = std::min(left, output->m_x), top = std::min(top, output->m_y);
    right = std::max(right, output->m_x + width), bottom = std::max(bottom, output->m_y + height);
  }
  return {{left, top}, {right - left, bottom - top}};
}

int Move(Probe& probe, std::optional<std::pair<int, int>> extent,
         const std::vector<std::pair<int, int>>& points) {
  zwlr_virtual_pointer_v1* pointer = nullptr;
  if (probe.m_fakeInput) {
    if (org_kde_kwin_fake_input_get_version(probe.m_fakeInput) < 3) {
      std::fprintf(stderr, "wayland_probe: this fake input has no absolute motion\n");
      return 1;
    }
    org_kde_kwin_fake_input_authenticate(probe.m_fakeInput, "wayland_probe", "end-to-end tests");
  } else if (probe.m_wlrPointers) {
    pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(probe.m_wlrPointers,
                                                                     probe.m_seat);
  } else {
    std::fprintf(stderr, "wayland_probe: the compositor offers no way to move the pointer "
                         "(org_kde_kwin_fake_input, zwlr_virtual_pointer_manager_v1)\n");
    return 1;
  }
  auto [origin, size] = LayoutBox(probe);
  if (extent) origin = {0, 0}, size = *extent;
  if (pointer && (size.first <= 0 || size.second <= 0)) {
    std::fprintf(stderr, "wayland_probe: no output tells the layout's size; give --extent\n");
    return 1;
  }
  if (wl_display_roundtrip(probe.m_display) == -1) return Dispatch(probe);
  Say("device %s", pointer ? "wlr" : "kde");

  auto moveTo = [&](int x, int y) {
    if (pointer) {
      zwlr_virtual_pointer_v1_motion_absolute(
          pointer, static_cast<uint32_t>(NowMs()), static_cast<uint32_t>(x - origin.first),
          static_cast<uint32_t>(y - origin.second), static_cast<uint32_t>(size.first),
          static_cast<uint32_t>(size.second));
      zwlr_virtual_pointer_v1_frame(pointer);
    } else {
      org_kde_kwin_fake_input_pointer_motion_absolute(probe.m_fakeInput, wl_fixed_from_int(x),
                                                      wl_fixed_from_int(y));
    }
    if (wl_display_roundtrip(probe.m_display) == -1) return false;
    Say("moved %d %d", x, y);
    return true;
  };
  if (!points.empty()) {
    for (const auto& [x, y] : points) {
      if (!moveTo(x, y)) return Dispatch(probe);
    }
  } else {
    std::string line;
    while (std::getline(std::cin, line)) {
      if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
      const auto point = ParsePair(line);
      if (!point) {
        std::fprintf(stderr, "wayland_probe: not a point: %s\n", line.c_str());
        return 2;
      }
      if (!moveTo(point->first, point->second)) return Dispatch(probe);
    }
  }
  if (pointer) zwlr_virtual_pointer_v1_destroy(pointer);
  wl_display_roundtrip(probe.m_display);
  return 0;
}

int Misused() {
  std::fputs(kUsage, stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Misused();
  const std::string_view mode = argv[1];
  std::optional<uint32_t> idleMs;
  std::optional<std::pair<int, int>> extent;
  std::vector<std::pair<int, int>> points;
  Probe probe;
  for (int i = 2; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (mode == "record" && arg == "--idle" && hasValue) {
      if (!(idleMs = ParseNumber(argv[++i])) || *idleMs == 0) return Misused();
    } else if (mode == "record" && arg == "--type-key" && hasValue) {
      // The chord's last key names it in the "typed" line.
      std::string_view chord = argv[++i];
      while (!chord.empty()) {
        const size_t plus = chord.find('+');
        const std::string code(chord.substr(0, plus));
        const std::optional<uint32_t> number = ParseNumber(code.c_str());
        if (!number) return Misused();
        probe.m_chord.push_back(*number);
        chord = plus == std::string_view::npos ? std::string_view() : chord.substr(plus + 1);
      }
      if (probe.m_chord.empty()) return Misused();
      probe.m_typeKey = probe.m_chord.back();
    } else if (mode == "move" && arg == "--extent" && hasValue) {
      extent = ParsePair(argv[++i]);
      if (!extent || extent->first <= 0 || extent->second <= 0) return Misused();
    } else if (mode == "move" && !arg.starts_with("-")) {
      const auto point = ParsePair(argv[i]);
      if (!point) return Misused();
      points.push_back(*point);
    } else {
      return Misused();
    }
  }
  if (mode != "globals" && mode != "record" && mode != "move") return Misused();

  probe.m_display = wl_display_connect(nullptr);
  if (!probe.m_display) {
    std::fprintf(stderr, "wayland_probe: no Wayland display (WAYLAND_DISPLAY=%s)\n",
                 std::getenv("WAYLAND_DISPLAY") ? std::getenv("WAYLAND_DISPLAY") : "");
    return 1;
  }
  probe.m_listGlobals = mode == "globals";
  probe.m_registry = wl_display_get_registry(probe.m_display);
  wl_registry_add_listener(probe.m_registry, &kRegistryListener, &probe);
  // Globals, then what the bound ones tell at once (output modes, seat capabilities).
  if (wl_display_roundtrip(probe.m_display) == -1 || wl_display_roundtrip(probe.m_display) == -1)
    return Dispatch(probe);
  if (mode == "globals") return 0;
  if (mode == "record") return Record(probe, idleMs);
  return Move(probe, extent, points);
}
