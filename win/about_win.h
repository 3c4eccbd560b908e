#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "core/about_layout.h"
#include "core/ports/about_view.h"
#include "core/ports/file_exe.h"
#include "win/handles_win.h"
#include "win/window_win.h"

namespace pendrel {

// Shows the About dialog modally over `owner` and returns when it has been closed. Each call
// loads and draws the dialog anew; its links hand their targets to `linkOpener` (none: they
// do nothing).
void ShowAboutDialog(HINSTANCE instance, HWND owner, clsFileExe* linkOpener);

// frmAbout's window on Win32: a window of its own class run modally, which makes the
// controls its form asks for and tells the form what the user does. One object serves one
// opening, from loading to closing.
class frmAbout final : public Win32Window, public AboutView {
public:
    static constexpr wchar_t kClassName[] = L"PendrelAbout";

    explicit frmAbout(HINSTANCE instance) : Win32Window(instance) {}
    ~frmAbout() override;

    // Creates the window over `owner` (`events` builds it as it loads), runs it modally and
    // returns when it has been closed; the owner's messages (timers, hotkeys) keep being
    // dispatched meanwhile.
    void ShowModal(HWND owner, AboutEvents& events);

    // The object behind an open About window; nullptr for any other window. For tests,
    // which look inside it.
    static frmAbout* FromHandle(HWND dialog);

    HWND Control(AboutControlId id) const { return m_controls[Slot(id)]; }
    // The background kept at loading; the dialog paints itself from it.
    HBITMAP KeptImage() const { return m_keptImage.get(); }

    // AboutView
    int Dpi() const override { return static_cast<int>(Win32Window::Dpi()); }
    void SetCaption(std::string_view caption) override;
    void CreateControl(const AboutControlLook& look) override;
    void PlaceControls(std::span<const AboutPlacement> placements) override;
    void SetClientSize(int32_t width, int32_t height) override;
    AboutCanvas Canvas() const override;
    void KeepBackground(const AboutCanvas& canvas, std::span<const FilledRect> picture) override;
    std::optional<Rect> OwnerFrame() const override;
    Rect WorkArea() const override;
    Rect Frame() const override;
    void MoveFrameTo(Point topLeft) override;
    void SetFocus(AboutControlId control) override;
    WindowHandle Handle() const override { return Win32Window::Handle(); }
    void Close() override { EndModal(); }

    // Enter and Esc go to the form wherever the focus is, before the dialog manager turns
    // them into commands of its own.
    bool PreTranslateMessage(MSG& message) override;

private:
    static constexpr int kControlIdBase = 1000;
    static constexpr size_t Slot(AboutControlId id) { return static_cast<size_t>(id); }

    // Win32Window
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void Layout() override;
    HWND FallbackFocus() const override { return m_focus; }

    HWND Window() const { return Win32Window::Handle(); }
    void Paint(HDC dc, const RECT& area) const;
    void OnPaint();
    HBRUSH OnCtlColorStatic(HDC dc, HWND control);
    bool OnSetCursor(HWND control);
    void OnCommand(WORD id, WORD code, HWND control);
    // What the form asked a control of this window to be; nullptr for any other window.
    const AboutControlLook* LookOf(HWND control) const;

    AboutEvents* m_events = nullptr;
    std::array<HWND, kAboutControlCount> m_controls{};
    std::array<AboutControlLook, kAboutControlCount> m_looks{};
    // A control's own font; none where it takes the default one.
    std::array<UniqueFont, kAboutControlCount> m_fonts;
    UniqueFont m_defaultFont;
    std::array<UniqueIcon, kAboutControlCount> m_pictures;
    UniqueCursor m_hand;  // the program's pointing hand
    HWND m_focus = nullptr;
    UniqueBitmap m_keptImage;
    UniqueBrush m_backgroundBrush;  // the kept image as a brush, for what lies behind labels
};

}  // namespace pendrel
