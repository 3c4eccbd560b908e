#include "core/pointer_backend.h"

namespace pendrel {

PointerBackend ChoosePointerBackend(const SessionOffer& offer) {
    if (!offer.wayland) {
        return offer.x11 ? PointerBackend::kXTest : PointerBackend::kNone;
    }
    if (offer.kdeFakeInput) {
        return PointerBackend::kKdeFakeInput;
    }
    if (offer.wlrVirtualPointer) {
        return PointerBackend::kWlrVirtualPointer;
    }
    // Version 2 keeps a permission (persist_mode, restore tokens); version 1 asks at every
    // start, where GNOME's own interface asks nothing.
    if (offer.remoteDesktopPortal >= 2) {
        return PointerBackend::kRemoteDesktopPortal;
    }
    if (offer.gnomeRemoteDesktop) {
        return PointerBackend::kGnomeRemoteDesktop;
    }
    // Not on Plasma, where KWin's fake input is the way (for the installed program) and
    // Plasma 5.27's portal ended every session asked of it.
    if (offer.remoteDesktopPortal >= 1 && !offer.kdeGlobalShortcuts) {
        return PointerBackend::kRemoteDesktopPortal;
    }
    return offer.x11 ? PointerBackend::kXwaylandOnly : PointerBackend::kNone;
}

KeyBackend ChooseKeyBackend(const SessionOffer& offer) {
    if (!offer.wayland) {
        return KeyBackend::kX11Grab;
    }
    if (offer.kdeGlobalShortcuts) {
        return KeyBackend::kKdeGlobalShortcuts;
    }
    return offer.globalShortcutsPortal ? KeyBackend::kPortalShortcuts : KeyBackend::kX11Grab;
}

bool CompositorSeesMotion(PointerBackend backend) {
    switch (backend) {
        case PointerBackend::kXTest:
        case PointerBackend::kKdeFakeInput:
        case PointerBackend::kWlrVirtualPointer:
        case PointerBackend::kGnomeRemoteDesktop:
        case PointerBackend::kRemoteDesktopPortal:
            return true;
        case PointerBackend::kXwaylandOnly:
        case PointerBackend::kNone:
            return false;
    }
    return false;
}

std::optional<std::string_view> MotionUnseenNotice(PointerBackend backend, UnseenCause cause) {
    if (backend != PointerBackend::kXwaylandOnly) {
        return std::nullopt;
    }
    if (cause == UnseenCause::kGnomeRefused) {
        return "GNOME のリモートデスクトップの機能が、ペンドレルからの\n"
               "ポインタの操作を受け付けませんでした。\n\n"
               "ポインタの動きは Xwayland のウィンドウの中だけのもので、\n"
               "画面のロック、スクリーンセーバー、「退席中」の表示は防げません。\n\n"
               "ペンドレルを起動し直すか、ログイン画面で\n"
               "「GNOME on Xorg」を選んでからお使いください。";
    }
    if (cause == UnseenCause::kPortalRefused) {
        return "デスクトップのリモート操作の許可が得られなかったか、\n"
               "許可が取り消されたため、ペンドレルはマウスポインタを動かせません。\n\n"
               "ポインタの動きは Xwayland のウィンドウの中だけのもので、\n"
               "画面のロック、スクリーンセーバー、「退席中」の表示は防げません。\n\n"
               "ペンドレルを起動し直し、デスクトップが表示する確認で\n"
               "リモート操作を許可してください。";
    }
    return "このデスクトップ（Wayland のセッション）では、\n"
           "ペンドレルはマウスポインタを動かせません。\n\n"
           "ポインタの動きは Xwayland のウィンドウの中だけのもので、\n"
           "画面のロック、スクリーンセーバー、「退席中」の表示は防げません。\n\n"
           "ポインタを動かせるのは、KDE Plasma、GNOME、sway などの\n"
           "wlroots のデスクトップと、X11 のセッションです。";
}

std::string_view BackendName(PointerBackend backend) {
    switch (backend) {
        case PointerBackend::kXTest:
            return "XTest";
        case PointerBackend::kKdeFakeInput:
            return "KWin fake input";
        case PointerBackend::kWlrVirtualPointer:
            return "wlroots virtual pointer";
        case PointerBackend::kGnomeRemoteDesktop:
            return "GNOME remote desktop";
        case PointerBackend::kRemoteDesktopPortal:
            return "desktop portal remote desktop";
        case PointerBackend::kXwaylandOnly:
            return "XTest in Xwayland only";
        case PointerBackend::kNone:
            return "none";
    }
    return "none";
}

}  // namespace pendrel
