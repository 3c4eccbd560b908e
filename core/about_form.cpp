#include "core/about_form.h"

#include <algorithm>
#include <array>

#include "core/about_bands.h"
#include "core/twips.h"

namespace pendrel {
namespace {

AboutControlLook LookOf(const AboutControlLayout& control) {
    const bool button = control.kind == AboutControlKind::kButton;
    return AboutControlLook{
        control.id,
        control.kind,
        control.text,
        control.align,
        control.colour,
        control.wrap,
        control.border,
        control.pointer,
        button,  // the buttons are the only tab stops
        control.id == kAboutDefaultButton,
        control.kind == AboutControlKind::kPicture ? kAboutPicturePixels : 0,
    };
}

ScreenFont FontAt(const FontChoice& font, int dpi) {
    if (font.families.empty()) {
        return ScreenFont{};
    }
    return ScreenFont{font.families, FontPixels(font, dpi), font.bold, font.underline,
                      font.charset};
}

PixelRect PixelsAt(const TwipsRect& rect, int dpi) {
    return PixelRect{TwipsToPixels(rect.left, dpi), TwipsToPixels(rect.top, dpi),
                     TwipsToPixels(rect.width, dpi), TwipsToPixels(rect.height, dpi)};
}

}  // namespace

// Loading: the controls, their places and the kept background, then the place over the
// owner, and the focus on the first tab stop (OK).
void AboutForm::Form_Load() {
    m_view.SetCaption(kAboutCaption);
    for (const AboutControlLayout& control : AboutControls()) {
        m_view.CreateControl(LookOf(control));
    }
    Layout();
    CentreOnOwner();
    for (const AboutControlLayout& control : AboutControls()) {
        if (LookOf(control).tabStop) {
            m_view.SetFocus(control.id);
            break;
        }
    }
}

// The window keeps its place on the new screen (the system suggested it); only its inside
// follows the new DPI.
void AboutForm::DpiChanged() {
    Layout();
}

void AboutForm::Layout() {
    const int dpi = m_view.Dpi();
    std::array<AboutPlacement, kAboutControlCount> placements{};
    for (const AboutControlLayout& control : AboutControls()) {
        placements[static_cast<size_t>(control.id)] =
            AboutPlacement{control.id, PixelsAt(control.rect, dpi), FontAt(control.font, dpi)};
    }
    m_view.PlaceControls(placements);
    m_view.SetClientSize(TwipsToPixels(kAboutClientWidthTwips, dpi),
                         TwipsToPixels(kAboutClientHeightTwips, dpi));
    const AboutCanvas canvas = m_view.Canvas();
    m_view.KeepBackground(canvas, AboutBackground(canvas.width, canvas.height, canvas.dpi));
}

// Centred on the owner, or on the work area when the owner is not on the screen.
void AboutForm::CentreOnOwner() {
    const Rect workArea = m_view.WorkArea();
    const Rect placed = CentredOn(m_view.Frame(), m_view.OwnerFrame().value_or(workArea), workArea);
    m_view.MoveFrameTo(Point{placed.left, placed.top});
}

void AboutForm::Clicked(AboutControlId control) {
    switch (control) {
        case AboutControlId::kCmdOK:
            cmdOK_Click();
            break;
        case AboutControlId::kLblGoTo0:
            lblGoTo_Click(0);
            break;
        case AboutControlId::kLblGoTo1:
            lblGoTo_Click(1);
            break;
        default:
            break;
    }
}

void AboutForm::KeyPressed(DialogKey key) {
    Clicked(key == DialogKey::kEnter ? kAboutDefaultButton : kAboutCancelButton);
}

// The dialog has no closing of its own: the close box unloads it as OK does.
void AboutForm::QueryUnload() {
    cmdOK_Click();
}

void AboutForm::lblGoTo_Click(int16_t index) {
    const std::string_view target = AboutLinkTarget(index);
    if (target.empty() || m_linkOpener == nullptr) {
        return;
    }
    // Whether the desktop found a mail program or browser is not shown: the dialog stays as
    // it is.
    static_cast<void>(m_linkOpener->F_OpenBrowser(m_view.Handle(), target));
}

void AboutForm::cmdOK_Click() {
    m_view.Close();
}

}  // namespace pendrel
