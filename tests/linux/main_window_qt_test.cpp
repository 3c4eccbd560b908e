#include "qt/main_window_qt.h"

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <QAbstractItemView>
#include <QAbstractNativeEventFilter>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProxyStyle>
#include <QPushButton>
#include <QRawFont>
#include <QScreen>
#include <QStyleOptionComplex>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTextLayout>
#include <QTimer>
#include <QToolTip>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/globals.h"
#include "core/hotkeys.h"
#include "core/twips.h"
#include "form_fakes.h"
#include "main_view_case_runner.h"
#include "qt/desktop_qt.h"
#include "x11/desktop_x11.h"
#include "x11_probe.h"

namespace pendrel {
namespace {

QString Q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The real window on the real X desktop, with the fakes of the unit tests for the settings
// file, the keys and the shell.
class MainWindowQtTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(probe.Connected());
        window = std::make_unique<QtMainWindow>(FormServices{desktop, profile, keys, utilities}, TestPaths());
        window->Form().Open();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    void TearDown() override {
        window.reset();
        g_objFile.reset();
        g_objFileExe.reset();
    }

    QComboBox* List(ListId list) const { return window->List(list); }
    QWidget* Control(ControlId id) const { return window->Control(id); }
    QAction* Item(MenuCommand base, int index = 0) const {
        return window->MenuItem(CommandNumber(base, index));
    }
    QMenu* SettingsMenu() const { return window->Menu(MenuRole::kSettings); }
    std::vector<int> Checked(ListId list) const {
        std::vector<int> checked;
        for (size_t i = 0; i < ListItems(list).size(); ++i) {
            if (Item(MarkGroup(list), static_cast<int>(i))->isChecked()) {
                checked.push_back(static_cast<int>(i));
            }
        }
        return checked;
    }
    // Keys go where the user's would: to the control that has the focus.
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    }

    X11Probe probe;
    X11Desktop desktop{QtXcbConnection(), PrimaryScreenPixels()};
    FakeProfile profile;
    FakeKeyGrabber keys;
    FakeUtilities utilities;
    std::unique_ptr<QtMainWindow> window;
};

// Places follow the screen's DPI: in device pixels every control covers its twips
// rectangle at (logical DPI x device pixel ratio), to within the rounding of one pixel.
TEST_F(MainWindowQtTest, ControlsSitAtTheirTwipsPlacesWithTheirCaptionsAndTips) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double deviceDpi = screen->logicalDotsPerInch() * screen->devicePixelRatio();
    const auto device = [&](int twips) { return twips * deviceDpi / kTwipsPerInch; };
    const auto near = [](double actual, double expected) {
        return std::abs(actual - expected) <= 1.0;
    };
    const double ratio = window->devicePixelRatio();
    // The scaled run says what scale it asked for, so that a scale that did not take is seen.
    if (const char* expected = std::getenv("PENDREL_EXPECT_PIXEL_RATIO")) {
        EXPECT_EQ(ratio, std::atof(expected));
    }

    for (const ControlLayout& entry : MainControls()) {
        SCOPED_TRACE(testing::Message() << "control " << static_cast<int>(entry.id));
        const QRect place = Control(entry.id)->geometry();
        EXPECT_TRUE(near(place.x() * ratio, device(entry.rect.left))) << place.x();
        EXPECT_TRUE(near(place.y() * ratio, device(entry.rect.top))) << place.y();
        EXPECT_TRUE(near(place.width() * ratio, device(entry.rect.width))) << place.width();
        EXPECT_TRUE(near(place.height() * ratio, device(entry.rect.height))) << place.height();
        EXPECT_EQ(Control(entry.id)->toolTip(), Q(entry.tooltip));
        if (auto* label = qobject_cast<QLabel*>(Control(entry.id))) {
            EXPECT_EQ(label->text(), Q(entry.caption));
        } else if (auto* button = qobject_cast<QPushButton*>(Control(entry.id))) {
            EXPECT_EQ(button->text(), Q(entry.caption));
        }
    }
    const QSize client = window->centralWidget()->size();
    EXPECT_TRUE(near(client.width() * ratio, device(kClientWidthTwips)));
    EXPECT_TRUE(near(client.height() * ratio, device(kClientHeightTwips)));
    // The menu bar sits above the client area, not over it.
    EXPECT_EQ(window->centralWidget()->y(), window->menuBar()->height());

    EXPECT_EQ(window->windowTitle(), Q(kAppTitle));
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(window->windowFlags() & Qt::WindowMinimizeButtonHint);
    const QList<QSize> iconSizes = window->windowIcon().availableSizes();
    EXPECT_TRUE(iconSizes.contains(QSize(16, 16)));
    EXPECT_TRUE(iconSizes.contains(QSize(32, 32)));

    // Centred on the primary screen, frame aside.
    const QPoint centre = window->geometry().center();
    EXPECT_LE(std::abs(centre.x() - screen->geometry().center().x()), 2);
    EXPECT_LE(std::abs(centre.y() - screen->geometry().center().y()), 20);
}

TEST_F(MainWindowQtTest, MenusCarryTheTablesCaptionsAndThePopupStaysOffTheBar) {
    const std::vector<MenuLayout> layouts = MainMenus();
    ASSERT_EQ(window->Menus().size(), layouts.size());
    for (size_t m = 0; m < layouts.size(); ++m) {
        SCOPED_TRACE(layouts[m].caption);
        QMenu* menu = window->Menus()[m];
        EXPECT_EQ(menu->title(), Q(layouts[m].caption));
        EXPECT_EQ(window->Menu(layouts[m].role), menu);
        // Only the tray popup is off the bar.
        EXPECT_EQ(menu->menuAction()->isVisible(), layouts[m].role != MenuRole::kTrayPopup);
        const QList<QAction*> actions = menu->actions();
        ASSERT_EQ(static_cast<size_t>(actions.size()), layouts[m].items.size());
        for (qsizetype i = 0; i < actions.size(); ++i) {
            const MenuItemLayout& item = layouts[m].items[static_cast<size_t>(i)];
            if (item.role == MenuItemRole::kSeparator) {
                EXPECT_TRUE(actions[i]->isSeparator());
                continue;
            }
            EXPECT_EQ(actions[i]->text(), Q(item.caption));
            EXPECT_EQ(actions[i]->isCheckable(), layouts[m].role == MenuRole::kSettings) << i;
            EXPECT_EQ(window->MenuItem(item.Command()), actions[i]);
        }
    }
}

// Tab visits the lists and the enabled buttons in the form's order and comes round again;
// the labels and the disabled Stop button are passed over.
TEST_F(MainWindowQtTest, TabOrderFollowsTheFormAndTheDirectionListHasTheFocusFirst) {
    EXPECT_EQ(QApplication::focusWidget(), Control(ControlId::kCboMove0));
    const ControlId order[] = {ControlId::kCboMove1,   ControlId::kCboButton0,
                               ControlId::kCboButton1, ControlId::kCmdExeMous0,
                               ControlId::kCmdExit,    ControlId::kCboMove0};
    for (ControlId id : order) {
        Key(Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), Control(id)) << static_cast<int>(id);
    }
    for (ControlId label : {ControlId::kLblText0, ControlId::kLblText3}) {
        EXPECT_EQ(Control(label)->focusPolicy(), Qt::NoFocus);
    }
}

// Every character of every caption, list item and menu item is drawn from a font that has
// it, and the Japanese ones from a font made for Japanese.
TEST_F(MainWindowQtTest, JapaneseTextHasAJapaneseFont) {
    std::vector<std::pair<QString, QFont>> texts;
    for (const ControlLayout& entry : MainControls()) {
        texts.emplace_back(Q(entry.caption), Control(entry.id)->font());
    }
    for (ListId list : kAllLists) {
        for (int i = 0; i < List(list)->count(); ++i) {
            texts.emplace_back(List(list)->itemText(i), List(list)->font());
        }
    }
    for (QMenu* menu : window->Menus()) {
        texts.emplace_back(menu->title(), window->menuBar()->font());
    }
    for (const auto& [text, font] : texts) {
        if (text.isEmpty()) {
            continue;
        }
        SCOPED_TRACE(text.toStdString());
        QTextLayout layout(text, font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        bool japaneseRun = false;
        for (const QGlyphRun& run : layout.glyphRuns()) {
            for (quint32 glyph : run.glyphIndexes()) {
                EXPECT_NE(glyph, 0u) << run.rawFont().familyName().toStdString();
            }
            if (QFontDatabase::writingSystems(run.rawFont().familyName())
                    .contains(QFontDatabase::Japanese)) {
                japaneseRun = true;
            }
        }
        const bool hasJapanese =
            std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x3000; });
        EXPECT_EQ(japaneseRun, hasJapanese);
    }
}

// Start and Stop by their access keys: Alt+S reaches the Start button although the Settings
// menu's title has the same letter; the controls switch as the run state says, and the
// focus goes to the button that now acts.
TEST_F(MainWindowQtTest, AccessKeysPressTheButtonsAndRunControlMovesTheFocus) {
    Key(Qt::Key_S, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->TimerEnabled(); }, 1000));
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    for (ListId list : kAllLists) {
        EXPECT_FALSE(List(list)->isEnabled());
    }
    EXPECT_FALSE(Control(ControlId::kCmdExeMous0)->isEnabled());
    EXPECT_TRUE(Control(ControlId::kCmdExeMous1)->isEnabled());
    EXPECT_FALSE(Item(MenuCommand::kExeMouse, 0)->isEnabled());
    EXPECT_TRUE(Item(MenuCommand::kExeMouse, 1)->isEnabled());
    EXPECT_FALSE(SettingsMenu()->menuAction()->isEnabled());
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return QApplication::focusWidget() == Control(ControlId::kCmdExeMous1); }, 1000));

    Key(Qt::Key_E, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->TimerEnabled(); }, 1000));
    for (ListId list : kAllLists) {
        EXPECT_TRUE(List(list)->isEnabled());
    }
    EXPECT_TRUE(Control(ControlId::kCmdExeMous0)->isEnabled());
    EXPECT_FALSE(Control(ControlId::kCmdExeMous1)->isEnabled());
    EXPECT_TRUE(SettingsMenu()->menuAction()->isEnabled());
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return QApplication::focusWidget() == Control(ControlId::kCmdExeMous0); }, 1000));
}

// While the Start button is disabled its key belongs to the menu bar again.
TEST_F(MainWindowQtTest, AltSOpensTheSettingsMenuWhenTheStartButtonIsOff) {
    Control(ControlId::kCmdExeMous0)->setEnabled(false);
    Key(Qt::Key_S, Qt::AltModifier);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return QApplication::activePopupWidget() == SettingsMenu(); }, 1000));
    EXPECT_FALSE(window->TimerEnabled());
}

// Alt tapped alone, or F10, puts the menu bar under the keyboard; S then opens Settings, and
// Escape twice gives the keyboard back to the control it came from.
TEST_F(MainWindowQtTest, AltTapOrF10ThenSOpensTheSettingsMenu) {
    for (const char* way : {"alt", "f10"}) {
        SCOPED_TRACE(way);
        QWidget* before = QApplication::focusWidget();
        if (std::string_view(way) == "alt") {
            QTest::keyPress(before, Qt::Key_Alt, Qt::AltModifier);
            QTest::keyRelease(before, Qt::Key_Alt);
        } else {
            Key(Qt::Key_F10);
        }
        EXPECT_EQ(QApplication::focusWidget(), window->menuBar());
        Key(Qt::Key_S);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return QApplication::activePopupWidget() == SettingsMenu(); }, 1000));
        // Nothing was pressed on the way.
        EXPECT_FALSE(window->TimerEnabled());

        QTest::keyClick(SettingsMenu(), Qt::Key_Escape);
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return QApplication::activePopupWidget() == nullptr; }, 1000));
        if (QApplication::focusWidget() == window->menuBar()) {
            Key(Qt::Key_Escape);
        }
        EXPECT_EQ(QApplication::focusWidget(), before);
    }
}

// Home and the arrows change a closed list's choice and reach the form as a pick: the
// Settings menu's mark follows.
TEST_F(MainWindowQtTest, ArrowKeysInAClosedListPickAndTheMarkFollows) {
    QComboBox* speed = List(ListId::kSpeed);
    speed->setFocus();
    ASSERT_EQ(speed->currentIndex(), 2);  // the default, 普通
    const struct {
        Qt::Key key;
        int index;
    } steps[] = {{Qt::Key_Down, 3}, {Qt::Key_Down, 4}, {Qt::Key_Down, 4},
                 {Qt::Key_Home, 0}, {Qt::Key_Up, 0},   {Qt::Key_Down, 1}};
    for (const auto& step : steps) {
        SCOPED_TRACE(testing::Message() << "key " << step.key);
        Key(step.key);
        EXPECT_EQ(speed->currentIndex(), step.index);
        EXPECT_EQ(Checked(ListId::kSpeed), std::vector<int>{step.index});
        EXPECT_EQ(speed->view()->isVisible(), false);
    }
    EXPECT_FALSE(speed->isEditable());
}

// A pick in the Settings menu selects the list item; the list's own selection by program
// does not reach the form (the form raises Click itself), so the marks stay.
TEST_F(MainWindowQtTest, MenuPicksSelectTheListAndProgramSelectionsDoNotReachTheForm) {
    Item(MenuCommand::kSetD, 3)->trigger();
    EXPECT_EQ(List(ListId::kStopKey)->currentText(), QStringLiteral("Shift+Ctrl+F7"));
    EXPECT_EQ(Checked(ListId::kStopKey), std::vector<int>{3});
    // A second pick of the checked item keeps its mark.
    Item(MenuCommand::kSetD, 3)->trigger();
    EXPECT_EQ(Checked(ListId::kStopKey), std::vector<int>{3});

    List(ListId::kStopKey)->setCurrentIndex(1);
    EXPECT_EQ(Checked(ListId::kStopKey), std::vector<int>{3});
}

// Settings values that are no index of their list leave the list as filling left it: with
// nothing selected, whatever the combo box does when it gets its first item. Start then
// moves no axis, no stop key is taken and the save writes -1, as on Windows.
TEST_F(MainWindowQtTest, ListsStartUnselectedAndBadSettingsKeepThemSo) {
    window.reset();
    const std::string ini = TestPaths().iniPath;
    profile.files[ini]["Option"] = {
        {"MOVE_1", "abc"}, {"MOVE_2", " 3 "}, {"BUTTON_1", "-1"}, {"BUTTON_2", "9"}};
    window = std::make_unique<QtMainWindow>(FormServices{desktop, profile, keys, utilities}, TestPaths());
    window->Form().Open();

    const std::pair<ListId, int> expected[] = {{ListId::kDirection, -1},
                                               {ListId::kSpeed, 3},
                                               {ListId::kStartKey, -1},
                                               {ListId::kStopKey, -1}};
    for (const auto& [list, index] : expected) {
        SCOPED_TRACE(static_cast<int>(list));
        EXPECT_EQ(List(list)->currentIndex(), index);
        EXPECT_EQ(window->ListIndex(list), index);
        EXPECT_EQ(List(list)->currentText().isEmpty(), index == -1);
        EXPECT_EQ(Checked(list), index == -1 ? std::vector<int>{} : std::vector<int>{index});
    }
    EXPECT_FALSE(keys.start.has_value());
    EXPECT_FALSE(keys.stop.has_value());

    ASSERT_TRUE(desktop.SetCursorPos({300, 300}));
    static_cast<QPushButton*>(Control(ControlId::kCmdExeMous0))->click();
    EXPECT_EQ(window->Form().Motion().intMoveMode, -1);
    QTest::qWait(200);
    static_cast<void>(desktop.GetCursorPos());
    EXPECT_EQ(probe.Pointer(), (Point{300, 300}));
    static_cast<QPushButton*>(Control(ControlId::kCmdExeMous1))->click();

    profile.writes.clear();
    window->Form().Shutdown();
    std::map<std::string, std::string> saved;
    for (const auto& [file, section, key, value] : profile.writes) {
        saved[key] = value;
    }
    EXPECT_EQ(saved,
              (std::map<std::string, std::string>{
                  {"MOVE_1", "-1"}, {"MOVE_2", "3"}, {"BUTTON_1", "-1"}, {"BUTTON_2", "-1"}}));
}

// Timer1 moves the real pointer every 50 ms by the chosen step.
TEST_F(MainWindowQtTest, StartMovesTheRealPointerByTheStepOnTheTimer) {
    Item(MenuCommand::kSetB, 1)->trigger();  // 遅い: 30
    ASSERT_TRUE(desktop.SetCursorPos({200, 200}));
    QTest::mouseClick(Control(ControlId::kCmdExeMous0), Qt::LeftButton);
    ASSERT_TRUE(window->TimerEnabled());
    QTest::qWait(280);
    static_cast<QPushButton*>(Control(ControlId::kCmdExeMous1))->click();
    // The last motion went out without an answer; a read on its connection comes after it.
    static_cast<void>(desktop.GetCursorPos());
    const Point moved = probe.Pointer();
    const int ticks = (moved.x - 200) / 30;
    EXPECT_EQ(moved, (Point{200 + ticks * 30, 200 + ticks * 30}));
    EXPECT_GE(ticks, 4);
    EXPECT_LE(ticks, 6);
    QTest::qWait(120);
    EXPECT_EQ(probe.Pointer(), moved);  // stopped
}

// Counts the paints a widget gets.
class PaintCounter final : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        paints += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

// The part of a list the style is asked to draw as the one under the pointer.
class HoverRecorder final : public QProxyStyle {
public:
    QStyle::SubControls drawnAsHovered = QStyle::SC_None;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget) const override {
        if (control == CC_ComboBox) {
            const_cast<HoverRecorder*>(this)->drawnAsHovered = option->activeSubControls;
        }
        QProxyStyle::drawComplexControl(control, option, painter, widget);
    }
};

// The motion carries the real pointer across the window: a control that is on lights up
// under it, one that is off (it looks the same under the pointer) is not repainted; turned
// on again, a list shows as hovered the part the pointer is over now, whatever it had when
// it was turned off.
TEST_F(MainWindowQtTest, OnlyControlsThatAreOnRepaintAsThePointerCrossesThem) {
    QComboBox* list = List(ListId::kSpeed);
    QWidget* exit = Control(ControlId::kCmdExit);
    const auto centre = [](QWidget* widget) {
        return widget->mapToGlobal(widget->rect().center());
    };
    const auto arrow = [](QWidget* widget) {
        return widget->mapToGlobal(QPoint(widget->width() - 4, widget->height() / 2));
    };
    const QPoint away = window->mapToGlobal(QPoint(-20, -20));
    // Device pixels for the pointer; a moment for the server's events to come through.
    const auto pointTo = [&](QPoint logical) {
        const qreal ratio = window->devicePixelRatioF();
        ASSERT_TRUE(
            desktop.SetCursorPos({qRound(logical.x() * ratio), qRound(logical.y() * ratio)}));
        QTest::qWait(150);
    };
    window->SetEnabled(ControlId::kCboMove1, false);
    pointTo(away);  // and the list has drawn itself off

    PaintCounter listPaints(list);
    PaintCounter exitPaints(exit);
    pointTo(centre(list));
    pointTo(arrow(list));
    pointTo(away);
    pointTo(centre(exit));
    pointTo(away);
    EXPECT_EQ(listPaints.paints, 0) << "the list is off";
    EXPECT_GE(exitPaints.paints, 2) << "the exit button lights up and goes out again";

    auto* recorder = new HoverRecorder;
    recorder->setParent(list);
    list->setStyle(recorder);
    window->SetEnabled(ControlId::kCboMove1, true);
    pointTo(arrow(list));
    list->repaint();
    const QStyle::SubControls overArrow = recorder->drawnAsHovered;
    ASSERT_NE(overArrow, QStyle::SC_None);

    window->SetEnabled(ControlId::kCboMove1, false);
    pointTo(away);
    window->SetEnabled(ControlId::kCboMove1, true);
    list->repaint();
    EXPECT_EQ(recorder->drawnAsHovered, QStyle::SC_None) << "turned on with the pointer away";

    window->SetEnabled(ControlId::kCboMove1, false);
    pointTo(arrow(list));
    window->SetEnabled(ControlId::kCboMove1, true);
    list->repaint();
    EXPECT_EQ(recorder->drawnAsHovered, overArrow) << "turned on with the pointer over it";
}

// Counts the pointer motion events the X server sends Qt for one window, as Qt reads them
// (Qt drops a motion that another one for the same window has overtaken before it counts).
class MotionEventCounter final : public QAbstractNativeEventFilter {
public:
    explicit MotionEventCounter(xcb_window_t window) : m_window(window) {
        const xcb_query_extension_reply_t* input =
            xcb_get_extension_data(QtXcbConnection(), &xcb_input_id);
        m_inputOpcode = input && input->present ? input->major_opcode : 0;
        qApp->installNativeEventFilter(this);
    }
    ~MotionEventCounter() override { qApp->removeNativeEventFilter(this); }
    MotionEventCounter(const MotionEventCounter&) = delete;
    MotionEventCounter& operator=(const MotionEventCounter&) = delete;

    int motions = 0;

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") {
            return false;
        }
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        const uint8_t kind = event->response_type & 0x7F;
        if (kind == XCB_MOTION_NOTIFY) {
            motions += reinterpret_cast<const xcb_motion_notify_event_t*>(event)->event == m_window;
        } else if (kind == XCB_GE_GENERIC) {
            const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
            if (generic->extension == m_inputOpcode && generic->event_type == XCB_INPUT_MOTION) {
                motions +=
                    reinterpret_cast<const xcb_input_motion_event_t*>(event)->event == m_window;
            }
        }
        return false;
    }

private:
    xcb_window_t m_window;
    uint8_t m_inputOpcode = 0;
};

// While the motion runs the server sends the window no motion events, and the window still
// shows the button under the pointer lit, whichever the motion carries it onto: down the
// middle of the stop button, through the gap below it, onto the exit button, at every
// moment between two ticks. Stopped, the window has the server's motion events back.
TEST_F(MainWindowQtTest, WhileTheMotionRunsTheWindowFollowsTheTickInsteadOfMotionEvents) {
    QWidget* stop = Control(ControlId::kCmdExeMous1);
    QWidget* exit = Control(ControlId::kCmdExit);
    Item(MenuCommand::kSetA, 1)->trigger();  // up and down only
    Item(MenuCommand::kSetB, 0)->trigger();  // 10 px a tick
    const qreal ratio = window->devicePixelRatioF();
    const auto device = [ratio](QPoint logical) {
        return Point{qRound(logical.x() * ratio), qRound(logical.y() * ratio)};
    };
    const auto over = [](QWidget* widget, QPoint global) {
        return widget->rect().contains(widget->mapFromGlobal(global));
    };
    ASSERT_TRUE(desktop.SetCursorPos(device(stop->mapToGlobal(stop->rect().center()))));
    QTest::qWait(150);  // the pointer came into the window by the server's events

    MotionEventCounter counter(static_cast<xcb_window_t>(window->winId()));
    window->Form().mnuExeMouse_Click(0);
    ASSERT_TRUE(window->TimerEnabled());
    const int end = exit->mapToGlobal(exit->rect().center()).y();
    int overStop = 0, overGap = 0, overExit = 0;
    for (int i = 0; i < 300; ++i) {
        QTest::qWait(7);
        // After the last tick's motion: the read goes on the connection the motion went on.
        const std::optional<Point> pointer = desktop.GetCursorPos();
        ASSERT_TRUE(pointer);
        const QPoint global = QPointF(pointer->x / ratio, pointer->y / ratio).toPoint();
        if (global.y() >= end) {
            break;
        }
        SCOPED_TRACE(testing::Message() << "pointer at " << global.x() << "," << global.y());
        EXPECT_EQ(stop->underMouse(), over(stop, global));
        EXPECT_EQ(exit->underMouse(), over(exit, global));
        overStop += over(stop, global);
        overExit += over(exit, global);
        overGap += !over(stop, global) && !over(exit, global);
    }
    window->Form().mnuExeMouse_Click(1);
    EXPECT_EQ(counter.motions, 0);
    EXPECT_GT(overStop, 0);
    EXPECT_GT(overGap, 0);
    EXPECT_GT(overExit, 0);

    ASSERT_TRUE(desktop.SetCursorPos(device(stop->mapToGlobal(stop->rect().center()))));
    QTest::qWait(150);
    EXPECT_GT(counter.motions, 0) << "stopped, the server's motion events come again";
    EXPECT_TRUE(stop->underMouse());
    EXPECT_FALSE(exit->underMouse());
}

// The real desktop with a work area of its own: the motion goes to and fro inside it.
class StripDesktop final : public Desktop {
public:
    StripDesktop(Desktop& desktop, Rect area) : m_desktop(desktop), m_area(area) {}
    std::optional<Rect> QueryWorkArea() override { return m_area; }
    std::optional<Point> GetCursorPos() override { return m_desktop.GetCursorPos(); }
    bool SetCursorPos(Point pointer) override { return m_desktop.SetCursorPos(pointer); }

private:
    Desktop& m_desktop;
    Rect m_area;
};

// The motion carries the pointer to and fro over the exit button for longer than a
// tooltip's wait, started (and then stopped) from the menu as a key would: no tooltip comes
// up under the moving pointer; stopped over the button, its tooltip comes up where the
// pointer rests, as after a motion from the server, unless a key was pressed after the last
// tick (as the modifiers of a system-wide key are), which puts the tooltip off as it does
// after a motion. The button keeps the focus throughout (Qt puts off a tooltip when the
// focus moves).
TEST_F(MainWindowQtTest, TheTooltipWaitsUntilThePointerRestsOverAControl) {
    const Rect strip{400, 0, 480, 768};  // device pixels
    StripDesktop stripDesktop(desktop, strip);
    window = std::make_unique<QtMainWindow>(
        FormServices{stripDesktop, profile, keys, utilities}, TestPaths());
    window->Form().Open();
    Item(MenuCommand::kSetA, 2)->trigger();  // left and right only
    Item(MenuCommand::kSetB, 0)->trigger();  // 10 px a tick
    QWidget* exit = Control(ControlId::kCmdExit);
    const qreal ratio = window->devicePixelRatioF();
    const QPoint middle = QPointF(440 / ratio, 384 / ratio).toPoint();
    window->move(window->pos() + middle - exit->mapToGlobal(exit->rect().center()));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return exit->mapToGlobal(exit->rect().center()) == middle; }));
    window->SetFocus(ControlId::kCmdExit);
    const auto overExit = [&] {
        const std::optional<Point> pointer = desktop.GetCursorPos();
        return pointer && exit->rect().contains(exit->mapFromGlobal(
                              QPointF(pointer->x / ratio, pointer->y / ratio).toPoint()));
    };
    ASSERT_TRUE(desktop.SetCursorPos({440, 384}));
    QTest::qWait(100);
    ASSERT_TRUE(overExit());

    struct Case {
        const char* name;
        bool keyBeforeStop;
        bool tooltipAtRest;
    };
    // The one without a tooltip first: a tooltip shown makes the next one come at once.
    for (const Case& row : {Case{"a key pressed before Stop", true, false},
                            Case{"stopped from the menu alone", false, true}}) {
        SCOPED_TRACE(row.name);
        window->Form().mnuExeMouse_Click(0);
        ASSERT_TRUE(window->TimerEnabled());
        int shown = 0;
        for (int i = 0; i < 75; ++i) {  // 1.5 s
            QTest::qWait(20);
            shown += QToolTip::isVisible();
            ASSERT_TRUE(overExit());
        }
        EXPECT_EQ(shown, 0) << "a tooltip came up under the moving pointer";

        if (row.keyBeforeStop) {
            QTest::keyClick(exit, Qt::Key_Control);
        }
        window->Form().mnuExeMouse_Click(1);
        ASSERT_FALSE(window->TimerEnabled());
        EXPECT_EQ(QTest::qWaitFor([] { return QToolTip::isVisible(); }, 1500), row.tooltipAtRest);
        if (row.tooltipAtRest) {
            EXPECT_EQ(QToolTip::text(), exit->toolTip());
        }
        EXPECT_TRUE(exit->hasFocus());
        EXPECT_TRUE(overExit());
    }
}

// Closing runs the shutdown sequence once, however often and however the window is closed;
// the settings are written once.
// Where no protocol reads the pointer (a wlroots compositor), the program's own window is
// where it sees the real one: the server's word on the pointer over the window, in device
// pixels, and nothing from outside it.
TEST_F(MainWindowQtTest, TheWindowTellsWhereThePointerIsSeenOverIt) {
    std::vector<Point> seen;
    window->OnPointerSeen([&seen](Point pointer) { seen.push_back(pointer); });
    QWidget* exit = Control(ControlId::kCmdExit);
    const qreal ratio = window->devicePixelRatioF();
    const auto pixels = [ratio](QPoint logical) {
        return Point{qRound(logical.x() * ratio), qRound(logical.y() * ratio)};
    };
    const Point away = pixels(window->mapToGlobal(QPoint(-20, -20)));
    ASSERT_TRUE(desktop.SetCursorPos(away));
    QTest::qWait(150);
    seen.clear();

    const Point over = pixels(exit->mapToGlobal(exit->rect().center()));
    ASSERT_TRUE(desktop.SetCursorPos(over));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !seen.empty() && seen.back() == over; }, 2000))
        << (seen.empty() ? std::string("nothing seen")
                         : std::to_string(seen.back().x) + "," + std::to_string(seen.back().y));
    ASSERT_TRUE(desktop.SetCursorPos(away));
    QTest::qWait(150);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), away), 0) << "outside the window";
}

TEST_F(MainWindowQtTest, ClosingUnloadsTheFormOnce) {
    window->SetVisible(false);  // as in the tray
    EXPECT_FALSE(window->isVisible());
    window->Form().MenuPicked(CommandNumber(MenuCommand::kPopExit));
    EXPECT_EQ(profile.writes.size(), 4u);
    EXPECT_EQ(keys.calls.back(), "release");
    window->close();
    window->Form().cmdExit_Click();
    EXPECT_EQ(profile.writes.size(), 4u);
    EXPECT_FALSE(window->TimerEnabled());
}

// To the tray and back: the icon is the window's with the program's title; a left press
// shows the window at the front, a right press opens the POPUP menu at the pointer. The
// test's X server has no tray host (the end-to-end suite has one): the window goes to the
// taskbar, never out of reach, and the icon waits for a tray to appear.
TEST_F(MainWindowQtTest, WithoutATrayTheWindowIsMinimizedAndThePopupStillWorks) {
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
    window->Form().MenuPicked(CommandNumber(MenuCommand::kFileTask));
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->isMinimized(); }));
    ASSERT_NE(window->TrayIcon(), nullptr);
    EXPECT_EQ(window->TrayIcon()->toolTip(), Q(kAppTitle));
    EXPECT_FALSE(window->TrayIcon()->icon().isNull());

    window->Form().TrayIcon_Callback(TrayPress::kLeft);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isMinimized());
    EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));

    ASSERT_TRUE(desktop.SetCursorPos({300, 200}));
    QWidget* popup = nullptr;
    QPoint at;
    QTimer::singleShot(100, [&] {
        popup = QApplication::activePopupWidget();
        if (popup) {
            at = popup->geometry().topLeft() * popup->devicePixelRatio();
            popup->close();
        }
    });
    window->Form().TrayIcon_Callback(TrayPress::kRight);
    EXPECT_EQ(popup, window->Menu(MenuRole::kTrayPopup));
    EXPECT_EQ(at, QPoint(300, 200));
}

// The Help menu's boxes carry the program's title: a document that is not there, its own
// text with no icon; one the desktop refuses to open, the desktop's reason with the
// information icon.
TEST_F(MainWindowQtTest, MessageBoxesCarryTheTitleAndTheKindsIcon) {
    const struct {
        const char* what;
        int16_t existFlag;
        QMessageBox::Icon icon;
        QString text;
    } cases[] = {
        {"missing", 0, QMessageBox::NoIcon, QStringLiteral("リードミーファイルが見つかりません。")},
        {"refused", -1, QMessageBox::Information, QStringLiteral("関連付けが指定されていません！")},
    };
    utilities.shell.refusal = "関連付けが指定されていません！";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        utilities.shell.existFlags = {{"/opt/pendrel/bin/Readme.txt", c.existFlag}};
        QString title;
        QMessageBox::Icon icon = QMessageBox::Warning;
        QString text;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box) {
                title = box->windowTitle();
                icon = box->icon();
                text = box->text();
                box->accept();
            }
        });
        window->Form().MenuPicked(CommandNumber(MenuCommand::kHelpHelp, 0));
        EXPECT_EQ(title, Q(kAppTitle));
        EXPECT_EQ(icon, c.icon);
        EXPECT_EQ(text, c.text);
    }
}

// What a screen reader hears: buttons and labels by their captions (the access key's mark
// left out), each list by its chosen item and, through its label, by what it is for.
TEST_F(MainWindowQtTest, ScreenReadersHearEachControlByItsCaption) {
    const auto name = [](QObject* object) {
        return QAccessible::queryAccessibleInterface(object)->text(QAccessible::Name);
    };
    for (const ControlLayout& entry : MainControls()) {
        if (entry.kind != ControlKind::kList) {
            SCOPED_TRACE(entry.caption);
            EXPECT_EQ(name(Control(entry.id)), Q(entry.caption).remove(QLatin1Char('&')));
        }
    }
    const struct {
        ListId list;
        const char* label;
    } lists[] = {
        {ListId::kDirection, "移動方向"},
        {ListId::kSpeed, "移動速度"},
        {ListId::kStartKey, "移動開始ボタン"},
        {ListId::kStopKey, "移動終了ボタン"},
    };
    for (const auto& row : lists) {
        SCOPED_TRACE(row.label);
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(List(row.list));
        EXPECT_EQ(list->text(QAccessible::Name), List(row.list)->currentText());
        const auto labels = list->relations(QAccessible::Label);
        ASSERT_EQ(labels.size(), 1);
        EXPECT_EQ(labels.front().first->text(QAccessible::Name), QString::fromUtf8(row.label));
    }
}

// A system-wide key starts or stops like a click: the focus the run control takes from a
// control goes on to the button that now acts.
TEST_F(MainWindowQtTest, AKeyThatDisablesTheFocusedButtonHandsTheFocusOn) {
    Control(ControlId::kCmdExeMous0)->setFocus();
    static_cast<QPushButton*>(Control(ControlId::kCmdExeMous0))->click();
    ASSERT_EQ(QApplication::focusWidget(), Control(ControlId::kCmdExeMous1));
    const struct {
        const char* key;
        KeyChord chord;
        bool running;
        ControlId focus;
    } presses[] = {
        {"stop key", *StopHotKey(0), false, ControlId::kCmdExeMous0},
        {"start key", *StartHotKey(0), true, ControlId::kCmdExeMous1},
    };
    for (const auto& press : presses) {
        SCOPED_TRACE(press.key);
        ASSERT_TRUE(keys.Press(press.chord));
        EXPECT_EQ(window->TimerEnabled(), press.running);
        EXPECT_EQ(QApplication::focusWidget(), Control(press.focus));
    }
}

std::optional<ControlId> ControlOf(const QtMainWindow& window, const QWidget* widget) {
    for (const ControlLayout& entry : MainControls()) {
        if (widget && window.Control(entry.id) == widget) {
            return entry.id;
        }
    }
    return std::nullopt;
}

// The Qt window as the MainView contract sees it: a new one, never loaded, with the unit
// tests' fakes behind it; the timer's ticks counted as the pointer writes they make.
class QtWindowUnderTest final : public main_view_cases::WindowUnderTest {
public:
    MainView& View() override { return m_window; }
    bool ShowActive() override {
        m_window.show();
        m_window.activateWindow();
        return QTest::qWaitForWindowActive(&m_window);
    }
    void Pump(int milliseconds) override { QTest::qWait(milliseconds); }
    int Ticks() const override { return static_cast<int>(m_desktop.writes.size()); }

    std::vector<std::string> ShownItems(ListId list) const override {
        std::vector<std::string> items;
        for (int i = 0; i < m_window.List(list)->count(); ++i) {
            items.push_back(m_window.List(list)->itemText(i).toStdString());
        }
        return items;
    }
    int ShownIndex(ListId list) const override { return m_window.List(list)->currentIndex(); }
    std::string ShownText(ListId list) const override {
        return m_window.List(list)->currentText().toStdString();
    }
    bool ShownEnabled(ControlId control) const override {
        return m_window.Control(control)->isEnabled();
    }
    std::optional<ControlId> ShownFocus() const override {
        return ControlOf(m_window, QApplication::focusWidget());
    }
    PixelRect ShownPlace(ControlId control) const override {
        const QRect place = m_window.Control(control)->geometry();
        return {place.x(), place.y(), place.width(), place.height()};
    }
    std::pair<int32_t, int32_t> ShownClientSize() const override {
        const QSize client = m_window.centralWidget()->size();
        return {client.width(), client.height()};
    }
    bool ShownChecked(uint16_t command) const override {
        return m_window.MenuItem(command)->isChecked();
    }
    bool ShownItemEnabled(uint16_t command) const override {
        return m_window.MenuItem(command)->isEnabled();
    }
    bool ShownMenuEnabled(MenuRole menu) const override {
        return m_window.Menu(menu)->menuAction()->isEnabled();
    }
    std::vector<std::string> ShownBar() const override {
        std::vector<std::string> captions;
        for (const QAction* action : m_window.menuBar()->actions()) {
            if (action->isVisible()) {
                captions.push_back(action->text().toStdString());
            }
        }
        return captions;
    }
    bool ShownVisible() const override { return m_window.isVisible(); }
    bool ShownMinimized() const override { return m_window.isMinimized(); }

private:
    FakeDesktop m_desktop;
    FakeProfile m_profile;
    FakeKeyGrabber m_keys;
    FakeUtilities m_utilities;
    QtMainWindow m_window{FormServices{m_desktop, m_profile, m_keys, m_utilities}, TestPaths()};
};

TEST(MainViewContractQt, TheQtWindowKeepsTheContract) {
    X11Probe probe;
    ASSERT_TRUE(probe.Connected());
    main_view_cases::RunMainViewCases([] { return std::make_unique<QtWindowUnderTest>(); });
    g_objFile.reset();
    g_objFileExe.reset();
}

}  // namespace
}  // namespace pendrel
