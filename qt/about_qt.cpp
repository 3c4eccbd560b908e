#include "qt/about_qt.h"

#include <QCloseEvent>
#include <QFile>
#include <QFont>
#include <QFontInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QStringList>

#include <cstdint>

#include "core/about_form.h"
#include "qt/text_qt.h"
#include "qt/utilities_qt.h"

namespace pendrel {
namespace {

constexpr int kSmallIconSize = 16;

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

// The owner's top-level window, or none.
const QWidget* OwnerWindow(const QWidget* dialog) {
    return dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
}

// The screen the dialog opens on: its owner's.
const QScreen* ScreenOf(const QWidget* owner) {
    const QScreen* screen = owner ? owner->screen() : nullptr;
    return screen ? screen : QGuiApplication::primaryScreen();
}

Rect ToRect(const QRect& rect) {
    return Rect{rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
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
QFont ChosenFont(const QFont& base, const ScreenFont& choice) {
    QFont font = base;
    font.setFamilies(ToQStringList(choice.families));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(choice.pixels);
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

void ShowAboutDialog(QWidget* owner, clsFileExe* linkOpener) {
    QtAboutDialog view(owner);
    AboutForm form(view, linkOpener);
    view.ShowModal(form);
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
    setWindowIcon(
        QIcon(ProgramIcon(parentWidget()).pixmap(QSize(kSmallIconSize, kSmallIconSize), 1.0)));
    // The kept image covers every pixel: nothing need be filled before it is painted.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void QtAboutDialog::ShowModal(AboutEvents& events) {
    m_events = &events;
    m_events->Form_Load();
    exec();
}

int QtAboutDialog::Dpi() const {
    return qRound(ScreenOf(OwnerWindow(this))->logicalDotsPerInch());
}

void QtAboutDialog::SetCaption(std::string_view caption) {
    setWindowTitle(ToQString(caption));
}

void QtAboutDialog::CreateControl(const AboutControlLook& look) {
    QWidget* control = nullptr;
    switch (look.kind) {
        case AboutControlKind::kButton: {
            auto* button = new QPushButton(ToQString(look.text), this);
            button->setDefault(look.isDefault);
            button->setAutoDefault(look.isDefault);
            QObject::connect(button, &QPushButton::clicked, this,
                             [this, id = look.id] { m_events->Clicked(id); });
            control = button;
            break;
        }
        case AboutControlKind::kPicture: {
            auto* picture = new QLabel(this);
            const QSize size(look.picturePixels, look.picturePixels);
            picture->setPixmap(ProgramIcon(parentWidget()).pixmap(size, devicePixelRatioF()));
            picture->setScaledContents(true);
            control = picture;
            break;
        }
        case AboutControlKind::kLabel:
        case AboutControlKind::kLink: {
            // No background of its own: the text lies straight on the bands.
            auto* label = new QLabel(ToQString(look.text), this);
            label->setTextFormat(Qt::PlainText);
            label->setWordWrap(look.wrap);
            label->setAlignment(
                (look.align == AboutAlign::kCentre ? Qt::AlignHCenter : Qt::AlignLeft) |
                Qt::AlignTop);
            control = label;
            break;
        }
    }
    if (look.border) {
        if (auto* frame = qobject_cast<QFrame*>(control)) {
            // A single black line around it, as a bordered picture box has.
            frame->setFrameStyle(QFrame::Box | QFrame::Plain);
            frame->setLineWidth(1);
            SetTextColour(frame, Qt::black);
        }
    }
    switch (look.colour) {
        case AboutColour::kToolkit:
            break;
        case AboutColour::kHighlightText:
            SetTextColour(control, palette().color(QPalette::HighlightedText));
            break;
        case AboutColour::kWhite:
            SetTextColour(control, Qt::white);
            break;
    }
    if (look.pointer == AboutPointer::kHand) {
        if (!m_hand) {
            m_hand = LinkHandCursor();
        }
        control->setCursor(*m_hand);
    }
    control->setFocusPolicy(look.tabStop ? Qt::StrongFocus : Qt::NoFocus);
    // The keys and, for the controls that take clicks, the mouse come by the dialog first.
    control->installEventFilter(this);
    m_controls[Slot(look.id)] = control;
    m_looks[Slot(look.id)] = look;
}

void QtAboutDialog::PlaceControls(std::span<const AboutPlacement> placements) {
    const QFont defaultFont = DefaultFont(font());
    for (const AboutPlacement& placement : placements) {
        QWidget* control = Control(placement.id);
        control->setGeometry(placement.rect.left, placement.rect.top, placement.rect.width,
                             placement.rect.height);
        control->setFont(placement.font.families.empty() ? defaultFont
                                                         : ChosenFont(defaultFont, placement.font));
    }
}

void QtAboutDialog::SetClientSize(int32_t width, int32_t height) {
    setFixedSize(width, height);
}

// Device pixels, as the portable picture is drawn: two device rows a band, as on Windows at
// the same DPI.
AboutCanvas QtAboutDialog::Canvas() const {
    const QScreen* screen = ScreenOf(OwnerWindow(this));
    const qreal ratio = screen->devicePixelRatio();
    return AboutCanvas{qRound(width() * ratio), qRound(height() * ratio),
                       qRound(screen->logicalDotsPerInch() * ratio)};
}

// The dialog keeps the image and paints itself from it, so uncovering it shows the picture
// again without drawing it anew.
void QtAboutDialog::KeepBackground(const AboutCanvas& canvas, std::span<const FilledRect> picture) {
    QPixmap image(canvas.width, canvas.height);
    {
        QPainter painter(&image);
        for (const FilledRect& fill : picture) {
            painter.fillRect(
                QRect(QPoint(fill.left, fill.top), QPoint(fill.right - 1, fill.bottom - 1)),
                QColor(fill.colour.red, fill.colour.green, fill.colour.blue));
        }
    }
    image.setDevicePixelRatio(ScreenOf(OwnerWindow(this))->devicePixelRatio());
    m_keptImage = image;
    update();
}

std::optional<Rect> QtAboutDialog::OwnerFrame() const {
    const QWidget* owner = OwnerWindow(this);
    if (!owner || !owner->isVisible() || owner->isMinimized()) {
        return std::nullopt;
    }
    return ToRect(owner->frameGeometry());
}

Rect QtAboutDialog::WorkArea() const {
    return ToRect(ScreenOf(OwnerWindow(this))->availableGeometry());
}

// Until it is shown the window manager has not framed the dialog: it will frame it as it
// framed the owner. Qt's own guess at frames it does not know lands tens of pixels off.
Rect QtAboutDialog::Frame() const {
    const QWidget* owner = OwnerWindow(this);
    if (isVisible() || !owner || !owner->isVisible()) {
        return ToRect(frameGeometry());
    }
    const QRect ownerFrame = owner->frameGeometry();
    const QRect ownerClient = owner->geometry();
    const QMargins margins(
        ownerClient.left() - ownerFrame.left(), ownerClient.top() - ownerFrame.top(),
        ownerFrame.right() - ownerClient.right(), ownerFrame.bottom() - ownerClient.bottom());
    return ToRect(QRect(pos(), size().grownBy(margins)));
}

// A top-level widget's position is its frame's.
void QtAboutDialog::MoveFrameTo(Point topLeft) {
    move(topLeft.x, topLeft.y);
}

void QtAboutDialog::SetFocus(AboutControlId control) {
    Control(control)->setFocus(Qt::OtherFocusReason);
}

WindowHandle QtAboutDialog::Handle() const {
    return QtWindowHandle(const_cast<QtAboutDialog*>(this));
}

void QtAboutDialog::Close() {
    accept();
}

void QtAboutDialog::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setClipRegion(event->region());
    painter.drawPixmap(QPoint(0, 0), m_keptImage);
}

bool QtAboutDialog::ForwardKey(const QKeyEvent& key) {
    switch (key.key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            m_events->KeyPressed(DialogKey::kEnter);
            return true;
        case Qt::Key_Escape:
            m_events->KeyPressed(DialogKey::kEscape);
            return true;
        default:
            return false;
    }
}

void QtAboutDialog::keyPressEvent(QKeyEvent* event) {
    if (!ForwardKey(*event)) {
        QDialog::keyPressEvent(event);
    }
}

// The close box, or the desktop closing the window: the form decides, and the window stays
// unless it closed.
void QtAboutDialog::closeEvent(QCloseEvent* event) {
    if (isVisible()) {
        m_events->QueryUnload();
    }
    event->setAccepted(!isVisible());
}

// Enter and Esc go to the form wherever the focus is, before a button takes Enter as its
// own. A link acts as a button does: pressed and released over it with the left button.
bool QtAboutDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && ForwardKey(*static_cast<QKeyEvent*>(event))) {
        return true;
    }
    for (size_t slot = 0; slot < kAboutControlCount; ++slot) {
        QWidget* link = m_controls[slot];
        if (!link || watched != link || m_looks[slot].kind != AboutControlKind::kLink) {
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
                m_events->Clicked(m_looks[slot].id);
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace pendrel
