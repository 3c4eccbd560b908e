#include "qt/about_qt.h"

#include <QFile>
#include <QFont>
#include <QFontInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <span>
#include <string_view>

#include "core/about_bands.h"
#include "core/globals.h"
#include "core/twips.h"
#include "qt/utilities_qt.h"

namespace pendrel {
namespace {

constexpr int kPictureSize = 32;
constexpr int kSmallIconSize = 16;

QString ToQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The owner's icon is the program's, read from the file once. An icon read anew at every
// opening would leave its scaled pictures in Qt's pixmap cache under a key of its own, and
// the program would grow with every look at its version.
QIcon ProgramIcon(const QWidget* owner) {
    if (owner != nullptr && !owner->windowIcon().isNull()) {
        return owner->windowIcon();
    }
    return QIcon(QStringLiteral(":/pendrel/pendrel.ico"));
}

// A fixed dialog frame with a close box, neither minimize nor maximize box nor help button.
constexpr Qt::WindowFlags kFlags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;

// The screen the dialog opens on: its owner's.
const QScreen* ScreenOf(const QWidget* owner) {
    const QScreen* screen = owner ? owner->screen() : nullptr;
    return screen ? screen : QGuiApplication::primaryScreen();
}

QStringList ToQStringList(std::span<const std::string_view> texts) {
    QStringList list;
    for (std::string_view text : texts) {
        list.append(ToQString(text));
    }
    return list;
}

// The families in order of preference; the font database takes the first one it has, and
// the next ones for any character the chosen family lacks.
QFont ChosenFont(const QFont& base, const FontChoice& choice, int dpi) {
    QFont font = base;
    font.setFamilies(ToQStringList(choice.families));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(FontPixels(choice, dpi));
    font.setBold(choice.bold);
    font.setUnderline(choice.underline);
    return font;
}

// The dialog's default font: the system's, its Japanese from the proportional gothic. The
// desktop's own fallback for Japanese is often a fixed-width gothic, whose wide kana do not
// fit the notice into its label on one line.
QFont DefaultFont(const QFont& system) {
    QFont font = system;
    font.setFamilies(QStringList{QFontInfo(system).family()} +
                     ToQStringList(JapaneseGothicFamilies()));
    return font;
}

void SetTextColour(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

}  // namespace

void ShowAboutDialog(QWidget* owner) {
    QtAboutDialog dialog(owner);
    dialog.exec();
}

QCursor LinkHandCursor() {
    QFile file(QStringLiteral(":/pendrel/hand.cur"));
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    // A cursor file: reserved 0, type 2, then the first image's entry, whose two 16-bit
    // fields at 10 and 12 hold the hot spot.
    const auto field = [&bytes](int at) {
        return static_cast<int>(static_cast<uint8_t>(bytes[at])) |
               static_cast<int>(static_cast<uint8_t>(bytes[at + 1])) << 8;
    };
    QImage picture;
    if (bytes.size() < 14 || field(0) != 0 || field(2) != 2 ||
        !picture.loadFromData(bytes, "cur")) {
        return QCursor(Qt::PointingHandCursor);
    }
    return QCursor(QPixmap::fromImage(picture), field(10), field(12));
}

QtAboutDialog::QtAboutDialog(QWidget* owner) : QDialog(owner, kFlags) {
    Form_Load();
}

// Loading: the controls at the screen's DPI, the background drawn once into the kept image,
// the place over the owner; the focus goes to OK.
void QtAboutDialog::Form_Load() {
    setWindowTitle(ToQString(kAboutCaption));
    setWindowIcon(
        QIcon(ProgramIcon(parentWidget()).pixmap(QSize(kSmallIconSize, kSmallIconSize), 1.0)));
    // The kept image covers every pixel: nothing need be filled before it is painted.
    setAttribute(Qt::WA_OpaquePaintEvent);
    CreateControls();
    Layout();
    CentreOnOwner();
    Control(AboutControlId::kCmdOK)->setFocus(Qt::OtherFocusReason);
}

void QtAboutDialog::CreateControls() {
    const QColor labelText = palette().color(QPalette::HighlightedText);
    const QCursor hand = LinkHandCursor();
    for (const AboutControlLayout& entry : AboutControls()) {
        QWidget* control = nullptr;
        switch (entry.kind) {
            case AboutControlKind::kButton: {
                auto* button = new QPushButton(ToQString(entry.text), this);
                // Enter presses it wherever the focus is; Esc ends the dialog the same way.
                button->setDefault(true);
                button->setAutoDefault(true);
                button->setFocusPolicy(Qt::StrongFocus);
                QObject::connect(button, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
                control = button;
                break;
            }
            case AboutControlKind::kPicture: {
                auto* picture = new QLabel(this);
                picture->setPixmap(
                    ProgramIcon(parentWidget())
                        .pixmap(QSize(kPictureSize, kPictureSize), devicePixelRatioF()));
                picture->setScaledContents(true);
                // A single black line around it, as a bordered picture box has.
                picture->setFrameStyle(QFrame::Box | QFrame::Plain);
                picture->setLineWidth(1);
                SetTextColour(picture, Qt::black);
                control = picture;
                break;
            }
            case AboutControlKind::kLabel:
            case AboutControlKind::kLink: {
                // No background of its own: the text lies straight on the bands.
                auto* label = new QLabel(ToQString(entry.text), this);
                label->setTextFormat(Qt::PlainText);
                label->setWordWrap(entry.kind == AboutControlKind::kLabel);
                const bool link = entry.kind == AboutControlKind::kLink;
                label->setAlignment((link ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop);
                SetTextColour(label, link ? QColor(Qt::white) : labelText);
                if (link) {
                    label->setCursor(hand);
                    label->installEventFilter(this);
                }
                control = label;
                break;
            }
        }
        if (entry.kind != AboutControlKind::kButton) {
            control->setFocusPolicy(Qt::NoFocus);
        }
        m_controls[Slot(entry.id)] = control;
    }
}

// Places and fonts for the screen's logical DPI, the dialog around a client of the form's
// size, and the background for that size.
void QtAboutDialog::Layout() {
    const int dpi = qRound(ScreenOf(parentWidget())->logicalDotsPerInch());
    const QFont defaultFont = DefaultFont(font());
    for (const AboutControlLayout& entry : AboutControls()) {
        QWidget* control = Control(entry.id);
        control->setGeometry(
            TwipsToPixels(entry.rect.left, dpi), TwipsToPixels(entry.rect.top, dpi),
            TwipsToPixels(entry.rect.width, dpi), TwipsToPixels(entry.rect.height, dpi));
        control->setFont(entry.font.families.empty() ? defaultFont
                                                     : ChosenFont(defaultFont, entry.font, dpi));
    }
    setFixedSize(TwipsToPixels(kAboutClientWidthTwips, dpi),
                 TwipsToPixels(kAboutClientHeightTwips, dpi));
    DrawBackground(size());
}

// The frame's centre on the owner's, as far as the owner's screen allows. The window manager
// has not framed the dialog yet: it will frame it as it framed the owner. Qt's own placement
// guesses at frames it does not know and lands tens of pixels off.
void QtAboutDialog::CentreOnOwner() {
    const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    if (!owner || !owner->isVisible()) {
        return;  // where Qt puts it
    }
    const QRect ownerFrame = owner->frameGeometry();
    const QRect ownerClient = owner->geometry();
    const QMargins frame(
        ownerClient.left() - ownerFrame.left(), ownerClient.top() - ownerFrame.top(),
        ownerFrame.right() - ownerClient.right(), ownerFrame.bottom() - ownerClient.bottom());
    QRect place(QPoint(), size().grownBy(frame));
    place.moveCenter(ownerFrame.center());
    const QRect area = ScreenOf(owner)->availableGeometry();
    place.moveLeft(std::max(area.left(), std::min(place.left(), area.right() + 1 - place.width())));
    place.moveTop(std::max(area.top(), std::min(place.top(), area.bottom() + 1 - place.height())));
    // A top-level widget's position is its frame's.
    move(place.topLeft());
}

// The bands, then the etched rule, in device pixels as the portable picture gives them: two
// device rows a band, as on Windows at the same DPI. The dialog keeps the image and paints
// itself from it, so uncovering it shows the picture again without drawing it anew.
void QtAboutDialog::DrawBackground(QSize client) {
    const QScreen* screen = ScreenOf(parentWidget());
    const qreal ratio = screen->devicePixelRatio();
    const int width = qRound(client.width() * ratio);
    const int height = qRound(client.height() * ratio);
    const int deviceDpi = qRound(screen->logicalDotsPerInch() * ratio);
    QPixmap image(width, height);
    {
        QPainter painter(&image);
        for (const FilledRect& fill : AboutBackground(width, height, deviceDpi)) {
            painter.fillRect(
                QRect(QPoint(fill.left, fill.top), QPoint(fill.right - 1, fill.bottom - 1)),
                QColor(fill.colour.red, fill.colour.green, fill.colour.blue));
        }
    }
    image.setDevicePixelRatio(ratio);
    m_keptImage = image;
}

void QtAboutDialog::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setClipRegion(event->region());
    painter.drawPixmap(QPoint(0, 0), m_keptImage);
}

// A link acts as a button does: pressed and released over it with the left button.
bool QtAboutDialog::eventFilter(QObject* watched, QEvent* event) {
    for (int16_t index : {int16_t{0}, int16_t{1}}) {
        QWidget* link = Control(LinkControl(index));
        if (watched != link) {
            continue;
        }
        if (event->type() == QEvent::MouseButtonPress) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            m_pressedLink = mouse->button() == Qt::LeftButton ? link : nullptr;
        } else if (event->type() == QEvent::MouseButtonRelease) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const bool clicked = mouse->button() == Qt::LeftButton && m_pressedLink == link &&
                                 link->rect().contains(mouse->position().toPoint());
            m_pressedLink = nullptr;
            if (clicked) {
                lblGoTo_Click(index);
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void QtAboutDialog::lblGoTo_Click(int16_t index) {
    const std::string_view target = AboutLinkTarget(index);
    if (target.empty() || !g_objFileExe) {
        return;
    }
    // Whether the desktop found a mail program or browser is not shown: the dialog stays as
    // it is.
    static_cast<void>(g_objFileExe->F_OpenBrowser(QtWindowHandle(this), target));
}

void QtAboutDialog::cmdOK_Click() {
    accept();
}

}  // namespace pendrel
