#pragma once

#include <QCursor>
#include <QDialog>
#include <QPixmap>

#include <array>
#include <cstdint>

#include "core/about_layout.h"

namespace pendrel {

// Shows the About dialog modally over `owner` and returns when it has been closed. Each call
// loads and draws the dialog anew; the owner's timers and the system-wide keys go on meanwhile.
void ShowAboutDialog(QWidget* owner);

// The links' pointer: the program's pointing hand, its hot spot where the cursor file puts it
// (the fingertip). The system's pointing hand when the picture cannot be read.
QCursor LinkHandCursor();

// frmAbout on Linux: the bands drawn once into a kept image the dialog paints itself from,
// labels drawn straight on it, OK as the default and the cancel button. One object serves
// one opening.
class QtAboutDialog final : public QDialog {
public:
    explicit QtAboutDialog(QWidget* owner);

    QWidget* Control(AboutControlId id) const { return m_controls[Slot(id)]; }
    // The background drawn at loading, in device pixels.
    const QPixmap& KeptImage() const { return m_keptImage; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static constexpr size_t Slot(AboutControlId id) { return static_cast<size_t>(id); }

    void Form_Load();
    void CreateControls();
    void Layout();
    void CentreOnOwner();
    void DrawBackground(QSize client);
    void lblGoTo_Click(int16_t index);
    void cmdOK_Click();

    std::array<QWidget*, kAboutControlCount> m_controls{};  // owned by the dialog
    QPixmap m_keptImage;
    QWidget* m_pressedLink = nullptr;  // the link a left button went down on
};

}  // namespace pendrel
