#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "core/about_bands.h"
#include "core/about_layout.h"
#include "core/geometry.h"
#include "core/ports/file.h"

namespace pendrel {

// A control of the About dialog as the form asks the view to make it.
struct AboutControlLook {
    AboutControlId id;
    AboutControlKind kind;
    std::string_view text;
    AboutAlign align;
    AboutColour colour;
    bool wrap;
    bool border;            // a single-line border
    AboutPointer pointer;   // the pointer while it is over the control
    bool tabStop;           // takes the keyboard focus, and Tab stops on it
    bool isDefault;         // shown as the button Enter presses
    int32_t picturePixels;  // a picture: the program's icon at this size, stretched to fill
};

// A font as the view asks its toolkit for it. No families: the dialog's default font, the
// rest unused. Otherwise the families in order of preference, the height in pixels.
struct ScreenFont {
    std::span<const std::string_view> families;
    int32_t pixels = 0;
    bool bold = false;
    bool underline = false;
    uint8_t charset = 0;
};

struct AboutPlacement {
    AboutControlId id;
    PixelRect rect;
    ScreenFont font;
};

// The client area as the background is drawn into it: its size in device pixels, and the
// dots per inch they count at. Where the toolkit scales, device pixels are not its pixels.
struct AboutCanvas {
    int32_t width = 0;
    int32_t height = 0;
    int dpi = 0;
    friend bool operator==(const AboutCanvas&, const AboutCanvas&) = default;
};

// The keys a dialog acts on, wherever the focus is inside it.
enum class DialogKey { kEnter, kEscape };

// What the About dialog's window tells its form, translated from the toolkit's events.
class AboutEvents {
public:
    virtual ~AboutEvents() = default;
    // The window exists, not shown yet and with no controls: the form builds it.
    virtual void Form_Load() = 0;
    // The window went to a screen of another DPI: the form lays it out again.
    virtual void DpiChanged() = 0;
    // A button was pressed (mouse, or Space on the focused button), or a control that takes
    // clicks was pressed and released over with the left mouse button.
    virtual void Clicked(AboutControlId control) = 0;
    virtual void KeyPressed(DialogKey key) = 0;
    // The close box, Alt+F4 or the desktop ask the window to close. It stays open unless the
    // form closes it.
    virtual void QueryUnload() = 0;
};

// The About dialog's window as a toolkit draws it: primitives only, every decision is the
// form's. Pixels are the toolkit's logical pixels unless named device pixels.
class AboutView {
public:
    virtual ~AboutView() = default;

    // The dots per inch the form's twips are converted at.
    virtual int Dpi() const = 0;
    virtual void SetCaption(std::string_view caption) = 0;
    // Once per control, in tab order, before the first placing.
    virtual void CreateControl(const AboutControlLook& look) = 0;
    // Every control's place and font, all at once: fonts a control no longer uses can go.
    virtual void PlaceControls(std::span<const AboutPlacement> placements) = 0;
    // A fixed client area of this size; the frame grows around it, its top-left kept.
    virtual void SetClientSize(int32_t width, int32_t height) = 0;
    virtual AboutCanvas Canvas() const = 0;
    // Keeps the picture (filled in order, later ones on top) for `canvas` as the image the
    // window paints itself from: uncovering it shows the picture without drawing anew, and
    // labels show it through where they have no text.
    virtual void KeepBackground(const AboutCanvas& canvas, std::span<const FilledRect> picture) = 0;

    // The owner window's frame on the screen; nothing when there is no owner, or it is not
    // on the screen (hidden or minimized).
    virtual std::optional<Rect> OwnerFrame() const = 0;
    // The work area of the screen the dialog opens on: the owner's screen.
    virtual Rect WorkArea() const = 0;
    // The frame the window has on the screen, border and caption included; before it is
    // shown, the frame it will have.
    virtual Rect Frame() const = 0;
    virtual void MoveFrameTo(Point topLeft) = 0;

    // The control that has the focus when the window is shown and whenever it is activated.
    virtual void SetFocus(AboutControlId control) = 0;
    // The window, for what the shell shows on its behalf.
    virtual WindowHandle Handle() const = 0;
    // Closes the window: the modal wait ends.
    virtual void Close() = 0;
};

}  // namespace pendrel
