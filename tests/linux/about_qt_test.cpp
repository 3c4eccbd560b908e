// The real About dialog on the real X server, opened the way the Help menu opens it and
// looked at from inside its modal wait.
#include "qt/about_qt.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRawFont>
#include <QScreen>
#include <QTest>
#include <QTextLayout>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "about_view_case_runner.h"
#include "core/about_bands.h"
#include "core/globals.h"
#include "core/help_menu.h"
#include "core/twips.h"
#include "form_fakes.h"
#include "qt/desktop_qt.h"
#include "qt/main_window_qt.h"
#include "qt/utilities_qt.h"
#include "x11/desktop_x11.h"
#include "x11_probe.h"

namespace pendrel {
namespace {

QString Q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

int LogicalDpi() {
    return qRound(QGuiApplication::primaryScreen()->logicalDotsPerInch());
}

int Px(int32_t twips) {
    return TwipsToPixels(twips, LogicalDpi());
}

// The main window with the fakes of the unit tests for the settings, the keys and the shell,
// on the real X desktop; the About dialog opens from its Help menu.
class AboutQtTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(probe.Connected());
        window = std::make_unique<QtMainWindow>(FormServices{desktop, profile, keys, utilities}, TestPaths());
        window->Form().Open();
        // Away from the screen's centre, so that centring on the owner shows, and far enough
        // from its edges for the dialog to fit around the owner's centre.
        const QPoint centre = QGuiApplication::primaryScreen()->geometry().center();
        window->move(centre - QPoint(window->width() / 2 + 60, window->height() / 2 - 30));
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    void TearDown() override {
        window.reset();
        g_objFile.reset();
        g_objFileExe.reset();
    }

    // Opens the dialog through the Help menu and runs `body` on it once it is on the screen.
    // The body ends the dialog; one still open `closeAfterMs` later is ended from outside,
    // which fails the test unless `staysOpen` says the body meant it to stay.
    void Open(const std::function<void(QtAboutDialog&)>& body, int closeAfterMs = 3000,
              bool staysOpen = false) {
        QtAboutDialog* seen = nullptr;
        bool endedFromOutside = false;
        std::vector<QString> strays;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = dynamic_cast<QtAboutDialog*>(QApplication::activeModalWidget());
            if (!seen) {
                if (dialog && dialog->isVisible() && dialog->windowHandle()->isExposed()) {
                    seen = dialog;
                    QTimer::singleShot(closeAfterMs, dialog,
                                       [&endedFromOutside, dialog, staysOpen] {
                                           endedFromOutside = !staysOpen;
                                           dialog->reject();
                                       });
                    body(*dialog);
                }
                return;
            }
            // A box over the dialog would be a failure: note it and close it.
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                strays.push_back(box->text());
                box->reject();
            }
        });
        poll.start();
        window->Form().MenuPicked(CommandNumber(MenuCommand::kHelpHelp, kHelpAboutItem));
        poll.stop();
        EXPECT_NE(seen, nullptr) << "the dialog never showed";
        EXPECT_FALSE(endedFromOutside) << "the dialog stayed open";
        EXPECT_TRUE(strays.empty()) << strays.size() << " box(es) showed over the dialog";
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the modal wait is over";
    }

    static QWidget* Control(QtAboutDialog& dialog, AboutControlId id) { return dialog.Control(id); }

    X11Probe probe;
    X11Desktop desktop{QtXcbConnection(), PrimaryScreenPixels()};
    FakeProfile profile;
    FakeKeyGrabber keys;
    FakeUtilities utilities;
    std::unique_ptr<QtMainWindow> window;
};

TEST_F(AboutQtTest, IsAFixedModalDialogOfTheMainWindowCentredOnIt) {
    Open([&](QtAboutDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("バージョン情報"));
        const Qt::WindowFlags flags = dialog.windowFlags();
        EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Dialog);
        EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
        EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                              Qt::WindowContextHelpButtonHint));
        EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize()) << "the border is fixed";
        EXPECT_EQ(dialog.size(), QSize(Px(4950), Px(3600)));
        if (LogicalDpi() == 96) {
            EXPECT_EQ(dialog.size(), QSize(330, 240));
        }
        // Transient for the main window: modal over it, and out of the taskbar.
        EXPECT_EQ(dialog.windowHandle()->transientParent(), window->windowHandle());
        EXPECT_EQ(QApplication::activeModalWidget(), &dialog);
        EXPECT_NE(dialog.windowModality(), Qt::NonModal);

        const QPoint centre = dialog.frameGeometry().center();
        const QPoint owner = window->frameGeometry().center();
        EXPECT_LE(std::abs(centre.x() - owner.x()), 1);
        EXPECT_LE(std::abs(centre.y() - owner.y()), 1);

        // The program's small icon image.
        const QList<QSize> sizes = dialog.windowIcon().availableSizes();
        EXPECT_EQ(sizes, QList<QSize>{QSize(16, 16)});
        dialog.accept();
    });
}

// Every control at its twips place for the screen's logical DPI, with its text; the fonts
// the dialog asks for by family come from a Japanese family at Windows' pixel size, the
// others are the system's; every character of every text is drawn from a font that has it,
// and every text fits its control on one line.
TEST_F(AboutQtTest, ControlsStandAtTheirTwipsPlacesWithTheirTextsAndJapaneseFonts) {
    Open([&](QtAboutDialog& dialog) {
        const int dpi = LogicalDpi();
        for (const AboutControlLayout& entry : AboutControls()) {
            SCOPED_TRACE(testing::Message() << "control " << static_cast<int>(entry.id));
            QWidget* control = Control(dialog, entry.id);
            ASSERT_NE(control, nullptr);
            EXPECT_EQ(control->parentWidget(), &dialog);
            EXPECT_EQ(control->geometry(), QRect(Px(entry.rect.left), Px(entry.rect.top),
                                                 Px(entry.rect.width), Px(entry.rect.height)));
            QString text;
            if (auto* button = qobject_cast<QPushButton*>(control)) {
                text = button->text();
            } else if (auto* label = qobject_cast<QLabel*>(control)) {
                text = label->text();
                if (!text.isEmpty()) {
                    EXPECT_EQ(label->textFormat(), Qt::PlainText);
                }
            }
            EXPECT_EQ(text, Q(entry.text));

            const QFont font = control->font();
            if (entry.font.families.empty()) {
                // The dialog's default font: the system's family at the system's size.
                const QFontInfo system(dialog.font());
                EXPECT_EQ(font.families().value(0), system.family());
                EXPECT_EQ(QFontInfo(font).pixelSize(), system.pixelSize());
            } else {
                const QFontInfo info(font);
                const QString family = info.family();
                RecordProperty("font_" + std::to_string(static_cast<int>(entry.id)),
                               family.toStdString());
                EXPECT_TRUE(QFontDatabase::writingSystems(family).contains(QFontDatabase::Japanese))
                    << family.toStdString();
                const auto& wanted = entry.font.families;
                EXPECT_TRUE(std::any_of(wanted.begin(), wanted.end(),
                                        [&](std::string_view f) { return Q(f) == family; }))
                    << family.toStdString() << " is none of the families asked for";
                EXPECT_EQ(info.pixelSize(), FontPixels(entry.font, dpi));
                EXPECT_EQ(info.bold(), entry.font.bold);
                EXPECT_EQ(info.underline(), entry.font.underline);
            }
            if (text.isEmpty()) {
                continue;
            }
            QTextLayout layout(text, font);
            layout.beginLayout();
            layout.createLine();
            layout.endLayout();
            bool japaneseRun = false;
            for (const QGlyphRun& run : layout.glyphRuns()) {
                for (quint32 glyph : run.glyphIndexes()) {
                    EXPECT_NE(glyph, 0u) << run.rawFont().familyName().toStdString();
                }
                japaneseRun =
                    japaneseRun || QFontDatabase::writingSystems(run.rawFont().familyName())
                                       .contains(QFontDatabase::Japanese);
            }
            const bool hasJapanese = std::any_of(text.begin(), text.end(),
                                                 [](QChar c) { return c.unicode() >= 0x3000; });
            if (hasJapanese) {
                EXPECT_TRUE(japaneseRun) << "Japanese text from a Japanese font";
            }
            // On one line within the control, as the form was laid out.
            EXPECT_LE(QFontMetrics(font).horizontalAdvance(text), control->contentsRect().width());
        }
        if (dpi == 96) {
            EXPECT_EQ(QFontInfo(Control(dialog, AboutControlId::kLblTitle)->font()).pixelSize(),
                      29);
        }

        // The picture: the program's 32 x 32 image, stretched inside a one-pixel border.
        auto* picture = static_cast<QLabel*>(Control(dialog, AboutControlId::kImage1));
        EXPECT_TRUE(picture->hasScaledContents());
        EXPECT_EQ(picture->frameShape(), QFrame::Box);
        EXPECT_EQ(picture->lineWidth(), 1);
        EXPECT_EQ(picture->pixmap().deviceIndependentSize().toSize(), QSize(32, 32));
        dialog.accept();
    });
}

TEST_F(AboutQtTest, OkIsTheDefaultButtonTheOnlyTabStopAndHasTheFocus) {
    Open([&](QtAboutDialog& dialog) {
        auto* ok = static_cast<QPushButton*>(Control(dialog, AboutControlId::kCmdOK));
        EXPECT_TRUE(ok->isDefault());
        // The focus comes with the activation, which the window manager gives a moment after
        // the dialog is on the screen.
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == ok; }, 2000))
            << "the focus is on " << QApplication::focusWidget();
        QTest::keyClick(ok, Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), ok) << "the only stop in the tab order";
        for (const AboutControlLayout& entry : AboutControls()) {
            if (entry.id != AboutControlId::kCmdOK) {
                EXPECT_EQ(Control(dialog, entry.id)->focusPolicy(), Qt::NoFocus);
            }
        }
        dialog.accept();
    });
}

TEST_F(AboutQtTest, EnterEscapeOkAndTheCloseBoxEachEndTheModalWait) {
    const struct {
        const char* what;
        std::function<void(QtAboutDialog&)> press;
    } ways[] = {
        {"Enter right after opening",
         [](QtAboutDialog&) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); }},
        {"Enter on the keypad",
         [](QtAboutDialog&) {
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
         }},
        {"Escape",
         [](QtAboutDialog&) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); }},
        {"a click on OK",
         [](QtAboutDialog& dialog) {
             QTest::mouseClick(dialog.Control(AboutControlId::kCmdOK), Qt::LeftButton);
         }},
        {"the close box", [](QtAboutDialog& dialog) { dialog.close(); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.what);
        Open(way.press);
    }
}

// The pixels of the dialog as it paints itself, in device pixels.
QImage Shown(QtAboutDialog& dialog) {
    return dialog.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The bands and the etched rule, read back from what the dialog paints, in device pixels: two
// device rows a band, from blue 100 at the top, the last band running to the bottom.
TEST_F(AboutQtTest, PaintsTheBandsAndTheEtchedRuleFromItsKeptImage) {
    std::vector<QImage> openings;
    for (int opening = 0; opening < 2; ++opening) {
        Open([&](QtAboutDialog& dialog) {
            const QImage shown = Shown(dialog);
            const qreal ratio = dialog.devicePixelRatioF();
            EXPECT_EQ(shown.size(), (dialog.size() * ratio));
            EXPECT_EQ(dialog.KeptImage().size(), shown.size());
            const int deviceDpi = qRound(LogicalDpi() * ratio);
            const auto px = [deviceDpi](int32_t twips) { return TwipsToPixels(twips, deviceDpi); };

            // Columns at both edges, which no control and no rule cover.
            for (int x : {0, px(100), shown.width() - 1}) {
                SCOPED_TRACE(testing::Message() << "column " << x);
                EXPECT_EQ(shown.pixel(x, 0), qRgb(0, 0, 100)) << "the top row";
                for (int y = 0; y < shown.height(); ++y) {
                    ASSERT_EQ(shown.pixel(x, y), qRgb(0, 0, BandBlue(y))) << "row " << y;
                }
            }
            // The bottom row's band at the heights of 96, 120 and 144 DPI.
            const struct {
                int rows;
                int blue;
            } bottoms[] = {{240, 219}, {300, 249}, {360, 255}};
            const auto bottom =
                std::find_if(std::begin(bottoms), std::end(bottoms),
                             [&](const auto& b) { return b.rows == shown.height(); });
            ASSERT_NE(bottom, std::end(bottoms)) << shown.height() << " rows";
            EXPECT_EQ(shown.pixel(0, shown.height() - 1), qRgb(0, 0, bottom->blue));

            // Gray one row high, white two rows high just below it and one pixel to the right.
            const QRgb gray = qRgb(128, 128, 128);
            const QRgb white = qRgb(255, 255, 255);
            const int grayRow = px(2745);
            const int whiteRow = px(2760);
            EXPECT_EQ(shown.pixel(px(150), grayRow), gray);
            EXPECT_EQ(shown.pixel(px(4860) - 1, grayRow), gray);
            EXPECT_NE(shown.pixel(px(150) - 1, grayRow), gray) << "starts at 150 twips";
            EXPECT_NE(shown.pixel(px(4860), grayRow), gray) << "ends at 4860 twips";
            EXPECT_NE(shown.pixel(px(150), grayRow - 1), gray) << "one row high";
            for (int row : {whiteRow, whiteRow + 1}) {
                EXPECT_EQ(shown.pixel(px(165), row), white);
                EXPECT_EQ(shown.pixel(px(4860) - 1, row), white);
            }
            EXPECT_NE(shown.pixel(px(165) - 1, whiteRow), white);
            EXPECT_NE(shown.pixel(px(165), whiteRow + 2), white) << "two rows high";
            openings.push_back(shown);
            dialog.accept();
        });
    }
    ASSERT_EQ(openings.size(), 2u);
    EXPECT_EQ(openings[0], openings[1]) << "a second opening shows the same picture";
}

// The labels have no background of their own: the bands show through them where no text
// lies, and their texts are light, drawn in the highlight text colour or white for links.
TEST_F(AboutQtTest, LabelsDrawLightTextStraightOnTheBands) {
    Open([&](QtAboutDialog& dialog) {
        const QImage shown = Shown(dialog);
        const qreal ratio = dialog.devicePixelRatioF();
        const QColor highlight = dialog.palette().color(QPalette::HighlightedText);
        const struct {
            AboutControlId id;
            QColor text;
            bool solidText;  // strokes wide enough for pixels of the pure colour
        } labels[] = {
            {AboutControlId::kLblTitle, highlight, true},
            {AboutControlId::kLblVersion, highlight, false},
            {AboutControlId::kLbl00, highlight, false},
            {AboutControlId::kLabel1, highlight, false},
            {AboutControlId::kLblGoTo0, Qt::white, true},  // underlined
            {AboutControlId::kLblGoTo1, Qt::white, true},
        };
        for (const auto& label : labels) {
            SCOPED_TRACE(testing::Message() << "control " << static_cast<int>(label.id));
            QWidget* control = Control(dialog, label.id);
            EXPECT_EQ(control->palette().color(control->foregroundRole()), label.text);
            EXPECT_FALSE(control->autoFillBackground());
            const QRect rect(control->geometry().topLeft() * ratio,
                             control->geometry().size() * ratio);
            // Its right edge, where no text reaches, shows the bands.
            for (int y = rect.top(); y <= rect.bottom(); ++y) {
                ASSERT_EQ(shown.pixel(rect.right(), y), qRgb(0, 0, BandBlue(y))) << "row " << y;
            }
            bool textColour = false;
            bool lightPixels = false;
            for (int y = rect.top(); y <= rect.bottom(); ++y) {
                for (int x = rect.left(); x <= rect.right(); ++x) {
                    const QColor pixel(shown.pixel(x, y));
                    textColour = textColour || pixel.rgb() == label.text.rgb();
                    lightPixels = lightPixels || (pixel.red() > 128 && pixel.green() > 128);
                }
            }
            EXPECT_TRUE(lightPixels) << "the text shows";
            if (label.solidText) {
                EXPECT_TRUE(textColour) << "in its own colour";
            }
        }
        dialog.accept();
    });
}

// The hand over the links only; a click hands the fixed target to the desktop with the
// dialog's window and leaves the dialog open, whatever the desktop answered.
TEST_F(AboutQtTest, LinksShowTheHandAndOpenTheirTargetsLeavingTheDialogOpen) {
    const QCursor hand = LinkHandCursor();
    ASSERT_EQ(hand.shape(), Qt::BitmapCursor) << "the program's own picture was read";
    EXPECT_EQ(hand.hotSpot(), QPoint(12, 1));
    EXPECT_EQ(hand.pixmap().size(), QSize(32, 32));
    // Transparent around the hand, opaque on it.
    const QImage handImage = hand.pixmap().toImage();
    EXPECT_EQ(qAlpha(handImage.pixel(0, 31)), 0);
    EXPECT_EQ(qAlpha(handImage.pixel(12, 1)), 255);

    utilities.shell.refusal = "関連付けが指定されていません！";  // no mail program, no browser
    const struct {
        int16_t index;
        std::string target;
    } links[] = {
        {0, "mailto:pendrel@example.org"},
        {1, "https://pendrel.example.org/"},
    };
    Open(
        [&](QtAboutDialog& dialog) {
            EXPECT_NE(Control(dialog, AboutControlId::kLbl00)->cursor().shape(), Qt::BitmapCursor);
            // The dialog as the Linux utility classes take an owner window.
            const WindowHandle window = QtWindowHandle(&dialog);
            for (const auto& link : links) {
                SCOPED_TRACE(link.target);
                QWidget* control = Control(dialog, LinkControl(link.index));
                EXPECT_EQ(control->cursor().shape(), Qt::BitmapCursor);
                EXPECT_EQ(control->cursor().hotSpot(), QPoint(12, 1));

                utilities.shell.browsed.clear();
                QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(2, 2));
                using Calls = std::vector<std::pair<WindowHandle, std::string>>;
                EXPECT_EQ(utilities.shell.browsed, (Calls{{window, link.target}}));
                // Pressed on the link, let go outside it: no click.
                utilities.shell.browsed.clear();
                QTest::mousePress(control, Qt::LeftButton, {}, QPoint(2, 2));
                QTest::mouseRelease(control, Qt::LeftButton, {}, QPoint(-5, -5));
                EXPECT_TRUE(utilities.shell.browsed.empty());
                EXPECT_TRUE(dialog.isVisible()) << "the dialog stays open";
            }
            // The desktop's answer is dropped: no box shows before the dialog closes.
        },
        400, true);
}

// The modal wait goes on delivering the timer and the keys: the start key pressed while the
// dialog is open starts the motion, which moves the real pointer under it; the stop key
// stops it.
TEST_F(AboutQtTest, TheKeysAndTheMotionGoOnWhileItIsOpen) {
    ASSERT_TRUE(desktop.SetCursorPos({200, 200}));
    Open([&](QtAboutDialog& dialog) {
        ASSERT_TRUE(keys.start.has_value());
        EXPECT_TRUE(keys.Press(*keys.start));
        EXPECT_TRUE(window->TimerEnabled());
        QTest::qWait(300);
        static_cast<void>(desktop.GetCursorPos());
        const Point moved = probe.Pointer();
        EXPECT_GE(moved.x - 200, 4 * 50) << "four ticks or more of 普通 in 300 ms";
        EXPECT_TRUE(keys.Press(*keys.stop));
        EXPECT_FALSE(window->TimerEnabled());
        EXPECT_TRUE(dialog.isVisible());
        dialog.accept();
    });
}

// The window contract the Win32 dialog keeps too (tests/common/about_view_cases.h), read
// back through Qt.
class QtAboutProbe final : public about_view_cases::AboutProbe {
public:
    QtAboutProbe(QtAboutDialog& dialog, QWidget& owner) : m_dialog(dialog), m_owner(owner) {}

    std::optional<about_view_cases::ControlSeen> Control(AboutControlId id) override {
        QWidget* control = m_dialog.Control(id);
        if (control == nullptr) {
            return std::nullopt;
        }
        about_view_cases::ControlSeen seen{};
        auto* button = qobject_cast<QPushButton*>(control);
        auto* label = qobject_cast<QLabel*>(control);
        const bool picture = label != nullptr && !label->pixmap().isNull();
        seen.kind = button    ? AboutControlKind::kButton
                    : picture ? AboutControlKind::kPicture
                              : AboutControlKind::kLabel;
        seen.text = button ? button->text().toStdString()
                           : (picture || !label ? std::string() : label->text().toStdString());
        const QRect rect = control->geometry();
        seen.rect = {rect.left(), rect.top(), rect.width(), rect.height()};
        seen.align = label && !(label->alignment() & Qt::AlignHCenter) ? AboutAlign::kLeft
                                                                       : AboutAlign::kCentre;
        const QPalette::ColorRole role = button ? QPalette::ButtonText : QPalette::WindowText;
        if (!picture && control->palette().isBrushSet(QPalette::Active, role)) {
            const QColor colour = control->palette().color(role);
            seen.textColour =
                Rgb{static_cast<uint8_t>(colour.red()), static_cast<uint8_t>(colour.green()),
                    static_cast<uint8_t>(colour.blue())};
        }
        seen.wraps = label && label->wordWrap();
        seen.border = label && label->frameShape() == QFrame::Box && label->lineWidth() == 1;
        seen.hand = control->cursor().shape() == Qt::BitmapCursor &&
                    control->cursor().hotSpot() == QPoint(12, 1);
        seen.tabStop = (control->focusPolicy() & Qt::TabFocus) != 0;
        seen.isDefault = button && button->isDefault();
        if (picture) {
            seen.picturePixels = label->pixmap().deviceIndependentSize().toSize().width();
            return seen;
        }
        const QFontInfo actual(control->font());
        const QFontInfo standard(m_dialog.font());
        seen.defaultFont = control->font().families().value(0) == standard.family() &&
                           actual.pixelSize() == standard.pixelSize();
        seen.fontPixels = actual.pixelSize();
        seen.bold = actual.bold();
        seen.underline = actual.underline();
        return seen;
    }

    std::string Caption() override { return m_dialog.windowTitle().toStdString(); }
    PixelRect Client() override { return {0, 0, m_dialog.width(), m_dialog.height()}; }
    Rect Frame() override { return ToRect(m_dialog.frameGeometry()); }
    Rect OwnerFrame() override { return ToRect(m_owner.frameGeometry()); }
    Rect WorkArea() override {
        return ToRect(QGuiApplication::primaryScreen()->availableGeometry());
    }
    WindowHandle Handle() override { return QtWindowHandle(&m_dialog); }
    Rgb HighlightText() override {
        const QColor colour = m_dialog.palette().color(QPalette::HighlightedText);
        return {static_cast<uint8_t>(colour.red()), static_cast<uint8_t>(colour.green()),
                static_cast<uint8_t>(colour.blue())};
    }
    double DeviceRatio() override { return m_dialog.devicePixelRatioF(); }
    about_view_cases::Picture Kept() override { return ToPicture(m_dialog.KeptImage().toImage()); }
    about_view_cases::Picture Shown() override { return ToPicture(m_dialog.grab().toImage()); }
    // The focus comes with the activation, which the desktop gives a moment after the
    // dialog is on the screen.
    std::optional<AboutControlId> Focused() override {
        const auto found = [this]() -> std::optional<AboutControlId> {
            for (size_t slot = 0; slot < kAboutControlCount; ++slot) {
                const auto id = static_cast<AboutControlId>(slot);
                QWidget* control = m_dialog.Control(id);
                if (control != nullptr && QApplication::focusWidget() == control) {
                    return id;
                }
            }
            return std::nullopt;
        };
        static_cast<void>(QTest::qWaitFor([&] { return found().has_value(); }, 2000));
        return found();
    }

    void Give(about_view_cases::Input input, AboutControlId on) override {
        using about_view_cases::Input;
        QWidget* control = m_dialog.Control(on);
        QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : &m_dialog;
        switch (input) {
            case Input::kClick:
                QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(2, 2));
                break;
            case Input::kPressThenReleaseOutside:
                QTest::mousePress(control, Qt::LeftButton, {}, QPoint(2, 2));
                QTest::mouseRelease(control, Qt::LeftButton, {}, QPoint(-5, -5));
                break;
            case Input::kEnter:
                QTest::keyClick(focus, Qt::Key_Return);
                break;
            case Input::kEscape:
                QTest::keyClick(focus, Qt::Key_Escape);
                break;
            case Input::kCloseBox:
                m_dialog.close();
                break;
        }
    }
    bool IsOpen() override { return m_dialog.isVisible(); }

private:
    static Rect ToRect(const QRect& r) {
        return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    }
    static about_view_cases::Picture ToPicture(const QImage& image) {
        const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
        about_view_cases::Picture picture{rgb.width(), rgb.height(), {}};
        for (int y = 0; y < rgb.height(); ++y) {
            for (int x = 0; x < rgb.width(); ++x) {
                const QRgb c = rgb.pixel(x, y);
                picture.pixels.push_back({static_cast<uint8_t>(qRed(c)),
                                          static_cast<uint8_t>(qGreen(c)),
                                          static_cast<uint8_t>(qBlue(c))});
            }
        }
        return picture;
    }

    QtAboutDialog& m_dialog;
    QWidget& m_owner;
};

class QtAboutHarness final : public about_view_cases::AboutHarness {
public:
    explicit QtAboutHarness(QWidget& owner) : m_owner(owner) {}

    void Open(const std::function<void(AboutView&)>& load,
              const std::function<void(AboutView&, about_view_cases::ContractForm&,
                                       about_view_cases::AboutProbe&)>& inside) override {
        QtAboutDialog view(&m_owner);
        about_view_cases::ContractForm form(view, load);
        bool seen = false;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (seen || !view.isVisible() || !view.windowHandle()->isExposed()) {
                return;
            }
            seen = true;
            QTimer::singleShot(3000, &view, [&view] {
                ADD_FAILURE() << "the window stayed open";
                view.reject();
            });
            QtAboutProbe probe(view, m_owner);
            inside(view, form, probe);
        });
        poll.start();
        view.ShowModal(form);
        poll.stop();
        EXPECT_TRUE(seen) << "the window never showed";
        EXPECT_FALSE(view.isVisible()) << "the modal wait is over";
    }

private:
    QWidget& m_owner;
};

TEST_F(AboutQtTest, KeepsTheAboutWindowContract) {
    QtAboutHarness harness(*window);
    about_view_cases::RunAboutViewCases(harness);
}

}  // namespace
}  // namespace pendrel

namespace pendrel {
namespace {

size_t HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Each opening loads and draws the dialog anew; what it loads must go with it, or a program
// left running for weeks grows with every look at its version. Qt's caches (glyphs, the
// style's pictures) fill during the first openings and then stay: measured past them, the
// heap keeps well under a kilobyte an opening, where a picture kept each time is 7 kB.
TEST_F(AboutQtTest, OpeningAndClosingKeepsNothing) {
    const auto openAndClose = [this] { Open([](QtAboutDialog& dialog) { dialog.accept(); }); };
    for (int i = 0; i < 200; ++i) {
        openAndClose();
    }
    const size_t before = HeapInUse();
    constexpr long kOpenings = 300;
    for (long i = 0; i < kOpenings; ++i) {
        openAndClose();
    }
    const long grown = static_cast<long>(HeapInUse()) - static_cast<long>(before);
    EXPECT_LT(grown, kOpenings * 1024) << grown / kOpenings << " bytes an opening";
}

}  // namespace
}  // namespace pendrel
