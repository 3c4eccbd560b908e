#pragma once

#include <optional>
#include <string_view>

namespace pendrel {

// What the desktop session offers a program for moving the pointer, as the front end found
// it: the environment, then the interfaces the compositor advertises to this program.
struct SessionOffer {
    bool wayland = false;                // a Wayland session (WAYLAND_DISPLAY is set)
    bool x11 = false;                    // an X display is reachable (DISPLAY; Xwayland on Wayland)
    bool kdeFakeInput = false;           // KWin's org_kde_kwin_fake_input
    bool wlrVirtualPointer = false;      // wlroots' zwlr_virtual_pointer_manager_v1
    bool gnomeRemoteDesktop = false;     // GNOME's remote-desktop input
    bool kdeGlobalShortcuts = false;     // KDE's KGlobalAccel on the session bus
    bool globalShortcutsPortal = false;  // the desktop portal's GlobalShortcuts (KDE, GNOME 48+)
    unsigned remoteDesktopPortal = 0;    // the desktop portal's RemoteDesktop version; 0: none
};

// How the pointer is moved.
enum class PointerBackend {
    kXTest,               // the X server's own pointer: an X11 session
    kKdeFakeInput,        // KWin's fake input
    kWlrVirtualPointer,   // a wlroots virtual pointer
    kGnomeRemoteDesktop,  // GNOME's remote-desktop input
    kRemoteDesktopPortal, // the desktop portal's remote desktop, which asks the user
    kXwaylandOnly,        // XTest in Xwayland: the compositor does not see the motion
    kNone,                // no display to move a pointer on
};

// In this order on Wayland: KWin's fake input and the wlroots virtual pointer (granted to the
// program without a question); the desktop portal's remote desktop where it can keep the
// user's yes (version 2 and later: asked once, then restored at every start), as the path the
// desktop sanctions; GNOME's own remote desktop, which asks nothing; the portal that would
// ask at every start, except on Plasma; else the motion stays in Xwayland, where the program
// can at least show it. On X11, XTest.
PointerBackend ChoosePointerBackend(const SessionOffer& offer);

// Whether the compositor itself sees what `backend` does: the screen saver, the lock screen
// and "away" statuses then see activity.
bool CompositorSeesMotion(PointerBackend backend);

// How the two system-wide keys are taken.
enum class KeyBackend {
    kX11Grab,             // passive grabs on the X root window (in Xwayland: only while an X
                          // window has the focus)
    kKdeGlobalShortcuts,  // KGlobalAccel, which sees every key of a Plasma Wayland session
    kPortalShortcuts,     // the desktop portal's global shortcuts, bound by the compositor
};

// On a Wayland session: KGlobalAccel where it runs (Plasma 5.27's portal answers a binding
// with success and binds nothing), else the portal's global shortcuts (GNOME 48 and later,
// other desktops), else X grabs in Xwayland. On X11, X grabs: the root window sees every
// key, with no question to the user.
KeyBackend ChooseKeyBackend(const SessionOffer& offer);

// Why the motion stays in Xwayland on a Wayland session.
enum class UnseenCause {
    kNothingOffered,  // the compositor offers none of the ways above
    kGnomeRefused,    // GNOME offers its remote desktop, but it took nothing from the program
    kPortalRefused,   // the portal's remote desktop was refused (by the user, or by the desktop)
                      // or ended
};

// What the program says once at start where nothing it can do reaches the compositor: what
// is missing and what the user can do; the motion then runs in Xwayland only. Nothing where
// the compositor sees the motion, or on X11.
std::optional<std::string_view> MotionUnseenNotice(PointerBackend backend,
                                                   UnseenCause cause = UnseenCause::kNothingOffered);

// A name for logs and the README's table.
std::string_view BackendName(PointerBackend backend);

}  // namespace pendrel
