#pragma once

#include <windows.h>

#include <array>
#include <cstdint>

#include "core/about_layout.h"
#include "win/handles_win.h"
#include "win/window_win.h"

namespace pendrel {

// Shows the About dialog modally over `owner` and returns when it has been closed. Each call
// loads and draws the dialog anew.
void ShowAboutDialog(HINSTANCE instance, HWND owner);

// frmAbout: the About dialog, a window of its own class run modally. One object serves one
// opening, from loading to closing.
class frmAbout final : public Win32Window {
public:
    static constexpr wchar_t kClassName[] = L"PendrelAbout";

    explicit frmAbout(HINSTANCE instance) : Win32Window(instance) {}
    ~frmAbout() override;

    // Runs the dialog modally over `owner`; the owner's messages (timers, hotkeys) keep
    // being dispatched meanwhile.
    void ShowModal(HWND owner);

    // The object behind an open About window; nullptr for any other window. For tests,
    // which look inside it.
    static frmAbout* FromHandle(HWND dialog);

    HWND Control(AboutControlId id) const { return m_controls[Slot(id)]; }
    // The background drawn once at loading; the dialog paints itself from it.
    HBITMAP KeptImage() const { return m_keptImage.get(); }

private:
    static constexpr int kControlIdBase = 1000;
    static constexpr size_t Slot(AboutControlId id) { return static_cast<size_t>(id); }

    // Win32Window
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void Layout() override;
    HWND FallbackFocus() const override { return Control(AboutControlId::kCmdOK); }

    void Form_Load();
    void CreateControls();
    void DrawBackground(int width, int height);
    void Paint(HDC dc, const RECT& area) const;
    void OnPaint();
    HBRUSH OnCtlColorStatic(HDC dc, HWND control);
    bool OnSetCursor(HWND control);
    void OnCommand(WORD id, WORD code, HWND control);
    void lblGoTo_Click(int16_t index);
    void cmdOK_Click();

    std::array<HWND, kAboutControlCount> m_controls{};
    // A control's own font; none where it takes the default one.
    std::array<UniqueFont, kAboutControlCount> m_fonts;
    UniqueFont m_defaultFont;
    UniqueIcon m_picture;     // Image1's 32 x 32 icon
    UniqueCursor m_linkHand;  // the links' pointer
    UniqueBitmap m_keptImage;
    UniqueBrush m_backgroundBrush;  // the kept image as a brush, for what lies behind labels
};

}  // namespace pendrel
