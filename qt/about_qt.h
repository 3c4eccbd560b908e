#pragma once

#include <QCursor>
#include <QDialog>
#include <QPixmap>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "core/about_layout.h"
#include "core/ports/about_view.h"
#include "core/ports/file_exe.h"

namespace pendrel {

// Shows the About dialog modally over `owner` and returns when it has been closed. Each call
// loads and draws the dialog anew; the owner's timers and the system-wide keys go on
// meanwhile. Its links hand their targets to `linkOpener` (none: they do nothing).
void ShowAboutDialog(QWidget* owner, clsFileExe* linkOpener);

// The links' pointer: the program's pointing hand, its hot spot where the cursor file puts it
// (the fingertip). The system's pointing hand when the picture cannot be read.
QCursor LinkHandCursor();

// frmAbout's window on Linux: a dialog that makes the controls its form asks for, paints
// itself from the kept background with the labels straight on it, and tells the form what
// the user does. One object serves one opening.
class QtAboutDialog final : public QDialog, public AboutView {
public:
    explicit QtAboutDialog(QWidget* owner);

    // Builds the dialog through `events` (its form), runs it modally and returns when it has
    // been closed.
    void ShowModal(AboutEvents& events);

    QWidget* Control(AboutControlId id) const { return m_controls[Slot(id)]; }
    // The background kept at loading, in device pixels.
    const QPixmap& KeptImage() const { return m_keptImage; }

    // AboutView
    int Dpi() const override;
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
    WindowHandle Handle() const override;
    void Close() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static constexpr size_t Slot(AboutControlId id) { return static_cast<size_t>(id); }

    // The form's key for a key press; false for the keys it does not take.
    bool ForwardKey(const QKeyEvent& key);

    AboutEvents* m_events = nullptr;
    std::array<QWidget*, kAboutControlCount> m_controls{};  // owned by the dialog
    std::array<AboutControlLook, kAboutControlCount> m_looks{};
    QPixmap m_keptImage;
    std::optional<QCursor> m_hand;     // read once an opening, for every control that shows it
    QWidget* m_pressedLink = nullptr;  // the link a left button went down on
};

}  // namespace pendrel
