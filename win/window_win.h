#pragma once

#include <windows.h>

namespace pendrel {

// A handler that throws must not unwind through the system's frames. The window procedures
// catch what their handlers throw and keep it here (the first one, until it is taken); the
// program's message loops throw it again once the message has been dispatched, where no
// system frame lies below them.
void KeepCallbackException() noexcept;
void RethrowCallbackException();

// A top-level window of the program that behaves as a dialog: the object owns its HWND,
// bound at WM_NCCREATE and unbound at WM_NCDESTROY, and each message goes to one small
// handler of the derived class. Shared here: the window class and its icons, the window's
// DPI and the relayout when it changes, centring, the focus kept across deactivation, and
// a modal run over an owner.
class Win32Window {
public:
    Win32Window(const Win32Window&) = delete;
    Win32Window& operator=(const Win32Window&) = delete;

    HWND Handle() const noexcept { return m_hwnd; }
    UINT Dpi() const noexcept { return m_dpi; }

    // Lets the window take its dialog keys (Tab, arrows, Enter, Esc, access keys); false
    // when the message is still to be translated and dispatched.
    virtual bool PreTranslateMessage(MSG& message);

protected:
    explicit Win32Window(HINSTANCE instance) noexcept : m_instance(instance) {}
    // A window still open here is destroyed without its handlers, which belong to a derived
    // object that is gone: a derived class that handles WM_DESTROY destroys it itself.
    virtual ~Win32Window();

    // Registers the class (once per program) with the program's icon, creates the window
    // bound to this object at its place on the screen and sets the icon on it too.
    bool Create(const wchar_t* className, HBRUSH background, const wchar_t* title, DWORD style,
                DWORD exStyle, POINT at, HWND owner);
    void Destroy() noexcept;
    // The object bound to a window of the named class; nullptr for any other window.
    static Win32Window* Bound(HWND window, const wchar_t* className) noexcept;

    // The messages this base handles itself; everything else goes to DefWindowProc. A
    // derived class's switch ends in a call to this.
    virtual LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);

    // Places the controls and makes the fonts for Dpi(), then sizes the window around its
    // client area. Called again when the DPI changes.
    virtual void Layout() = 0;
    // The control to focus when the one that had it is gone or disabled.
    virtual HWND FallbackFocus() const { return nullptr; }
    void RememberFocus(HWND control) noexcept { m_lastFocus = control; }
    // The control that gets the focus back when the window is activated.
    HWND RememberedFocus() const noexcept { return m_lastFocus; }

    // Moves the window (keeping its size) so that its centre is that of `around`.
    void CentreOn(const RECT& around);
    RECT MonitorRect() const;

    // Shows the window modally over its owner: the owner is disabled while the window is
    // open, and the thread's messages (the owner's timers and hotkeys too) keep being
    // dispatched. Returns when EndModal is called or the window is destroyed; the window is
    // destroyed by then. A quit message ends the wait and is posted again for the next loop;
    // an exception a handler threw meanwhile comes out of here.
    void RunModal();
    void EndModal() noexcept;

    HINSTANCE m_instance;

private:
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam,
                                       LPARAM lParam) noexcept;
    void OnDpiChanged(UINT dpi, const RECT& suggested);
    void OnActivate(WPARAM wParam);
    void EnableOwner() noexcept;

    HWND m_hwnd = nullptr;
    UINT m_dpi = USER_DEFAULT_SCREEN_DPI;
    HWND m_lastFocus = nullptr;
    bool m_modal = false;
    HWND m_disabledOwner = nullptr;  // the owner RunModal disabled, until it is enabled again
};

}  // namespace pendrel
