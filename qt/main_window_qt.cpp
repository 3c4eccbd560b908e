#include "qt/main_window_qt.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QIcon>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QStyleOptionComboBox>
#include <QSystemTrayIcon>
#include <QTimerEvent>
#include <QToolTip>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <utility>

#include "qt/about_qt.h"
#include "qt/desktop_qt.h"
#include "qt/text_qt.h"
#include "x11/motion_events_x11.h"

// Qt's window system input for a mouse event, in logical pixels, delivered at once. QtGui
// exports it for QtTest, whose public header qtestmouse.h declares it; the program does not
// link QtTest, so it says the same here.
Q_GUI_EXPORT void qt_handleMouseEvent(QWindow* window, const QPointF& local, const QPointF& global,
                                      Qt::MouseButtons state, Qt::MouseButton button,
                                      QEvent::Type type, Qt::KeyboardModifiers mods, int timestamp);

namespace pendrel {
namespace {

// Alt alone, released, puts the menu bar in keyboard mode; some styles leave that off.
class MenuKeysStyle final : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_MenuBar_AltKeyNavigation) {
            return 1;
        }
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

QMessageBox::Icon MessageIcon(MessageKind kind) {
    switch (kind) {
        case MessageKind::kInformation:
            return QMessageBox::Information;
        case MessageKind::kExclamation:
            return QMessageBox::Warning;
        case MessageKind::kPlain:
            break;
    }
    return QMessageBox::NoIcon;
}

}  // namespace

// A list that tells which of its parts is under a point, as it finds the one to light up.
class ListBox final : public QComboBox {
public:
    using QComboBox::QComboBox;
    QStyle::SubControl PartAt(QPoint local) const {
        QStyleOptionComboBox option;
        initStyleOption(&option);
        option.subControls = QStyle::SC_All;
        return style()->hitTestComplexControl(QStyle::CC_ComboBox, &option, local, this);
    }
};

namespace {

// The pointer's events the server still sends the window while the motion runs; each
// carries where the pointer is.
bool IsFromServer(QEvent::Type type) {
    switch (type) {
        case QEvent::Enter:
        case QEvent::Leave:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
            return true;
        default:
            return false;
    }
}

// What stops Qt's wait for a tooltip (QApplication::notify): a key, a button, the wheel,
// the focus or the activation moving, the pointer leaving a widget.
bool CutsTooltipWait(QEvent::Type type) {
    switch (type) {
        case QEvent::Wheel:
        case QEvent::ActivationChange:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::FocusOut:
        case QEvent::FocusIn:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Leave:
            return true;
        default:
            return false;
    }
}

bool IsHover(QEvent::Type type) {
    return type == QEvent::HoverEnter || type == QEvent::HoverMove || type == QEvent::HoverLeave;
}

// A control that was off missed where the pointer went meanwhile (a list keeps the part it
// last had under the pointer): it is told where the pointer is now, as a move would.
void CatchUpHover(QWidget* widget) {
    if (!widget->testAttribute(Qt::WA_Hover)) {
        return;
    }
    const QPointF global = QCursor::pos();
    const QPointF local = widget->mapFromGlobal(global);
    const bool over = widget->rect().contains(local.toPoint());
    QHoverEvent hover(over ? QEvent::HoverMove : QEvent::HoverLeave, over ? local : QPointF(-1, -1),
                      global, QPointF(-1, -1));
    QCoreApplication::sendEvent(widget, &hover);
}

}  // namespace

QtMainWindow::QtMainWindow(FormServices services, ProgramPaths paths)
    : m_tickDesktop(services.desktop),
      m_form(*this,
             FormServices{m_tickDesktop, services.profile, services.keys, services.utilities,
                          services.clock},
             std::move(paths)),
      // To the millisecond: the form arms it for the time left to each deadline.
      m_timer([this] {
          m_form.Timer1_Timer();
          FollowTick();
      }) {
    setWindowTitle(ToQString(kAppTitle));
    setWindowIcon(QIcon(QStringLiteral(":/pendrel/pendrel.ico")));
    // A fixed single border: minimize and close, no maximize.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setCentralWidget(new QWidget(this));

    CreateMenus();
    CreateControls();

    // The access keys and F10 are seen before the focused control and the shortcut map.
    qApp->installEventFilter(this);
}

QtMainWindow::~QtMainWindow() {
    qApp->removeEventFilter(this);
}

void QtMainWindow::CreateMenus() {
    auto* style = new MenuKeysStyle;
    style->setParent(this);
    menuBar()->setStyle(style);
    m_menuBar = menuBar();
    for (const MenuLayout& layout : MainMenus()) {
        QMenu* menu = menuBar()->addMenu(ToQString(layout.caption));
        menu->setStyle(style);
        for (const MenuItemLayout& item : layout.items) {
            if (item.role == MenuItemRole::kSeparator) {
                menu->addSeparator();
                continue;
            }
            QAction* action = menu->addAction(ToQString(item.caption));
            // Qt draws a check mark only on an item that can carry one.
            action->setCheckable(item.role == MenuItemRole::kMark);
            const uint16_t command = item.Command();
            QObject::connect(action, &QAction::triggered, this,
                             [this, command] { m_form.MenuPicked(command); });
            m_items[command] = action;
        }
        m_menus.push_back(menu);
        m_menusByRole[layout.role] = menu;
    }
}

void QtMainWindow::CreateControls() {
    QWidget* client = centralWidget();
    QWidget* previous = nullptr;
    for (const ControlLayout& entry : MainControls()) {
        QWidget* control = nullptr;
        switch (entry.kind) {
            case ControlKind::kLabel: {
                auto* label = new QLabel(ToQString(entry.caption), client);
                label->setTextFormat(Qt::PlainText);
                label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
                label->setFocusPolicy(Qt::NoFocus);
                control = label;
                break;
            }
            case ControlKind::kList: {
                auto* list = new ListBox(client);
                list->setEditable(false);
                list->setFocusPolicy(Qt::StrongFocus);
                // A user's pick only: the form raises Click itself when it sets the list.
                const auto id = static_cast<ListId>(static_cast<int>(entry.id));
                QObject::connect(list, &QComboBox::activated, this,
                                 [this, id] { m_form.ListPicked(id); });
                control = list;
                break;
            }
            case ControlKind::kButton: {
                auto* button = new QPushButton(ToQString(entry.caption), client);
                button->setFocusPolicy(Qt::StrongFocus);
                // Enter presses the focused button, as in a dialog.
                button->setAutoDefault(true);
                const ControlId id = entry.id;
                QObject::connect(button, &QPushButton::clicked, this,
                                 [this, id] { m_form.ButtonClicked(id); });
                control = button;
                break;
            }
        }
        if (!entry.tooltip.empty()) {
            control->setToolTip(ToQString(entry.tooltip));
        }
        if (control->focusPolicy() != Qt::NoFocus) {
            if (previous) {
                QWidget::setTabOrder(previous, control);
            }
            previous = control;
        }
        m_controls[Slot(entry.id)] = control;
    }
    // A list reads out as its chosen item; the label beside it, its buddy, tells screen
    // readers what the list is for.
    for (ListId list : kAllLists) {
        static_cast<QLabel*>(Control(ListLabel(list)))->setBuddy(List(list));
    }
}

int QtMainWindow::DotsPerInch() const {
    return qRound(QGuiApplication::primaryScreen()->logicalDotsPerInch());
}

// The window's size follows from the client area and the menu bar.
void QtMainWindow::PlaceControls(const MainWindowPixels& pixels) {
    for (const ControlLayout& entry : MainControls()) {
        const PixelRect& place = pixels.Of(entry.id);
        Control(entry.id)->setGeometry(place.left, place.top, place.width, place.height);
    }
    centralWidget()->setFixedSize(pixels.clientWidth, pixels.clientHeight);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

Rect QtMainWindow::ScreenRect() const {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    return {screen.left(), screen.top(), screen.left() + screen.width(),
            screen.top() + screen.height()};
}

// Before the window is first shown the window manager has given it no frame, and its size
// is what its layout asks for.
Rect QtMainWindow::FrameRect() const {
    const QPoint at = pos();
    const QSize size = isVisible() ? frameGeometry().size() : sizeHint();
    return {at.x(), at.y(), at.x() + size.width(), at.y() + size.height()};
}

void QtMainWindow::MoveFrameTo(Point topLeft) {
    move(topLeft.x, topLeft.y);
}

void QtMainWindow::ShowAtStart() {
    show();
}

QComboBox* QtMainWindow::List(ListId list) const {
    return static_cast<QComboBox*>(Control(ListControl(list)));
}

QAction* QtMainWindow::MenuItem(uint16_t command) const {
    const auto it = m_items.find(command);
    return it == m_items.end() ? nullptr : it->second;
}

QMenu* QtMainWindow::Menu(MenuRole role) const {
    const auto it = m_menusByRole.find(role);
    return it == m_menusByRole.end() ? nullptr : it->second;
}

// A button's access key wins over a menu title's with the same letter; a disabled button
// leaves the key to the menu bar.
QWidget* QtMainWindow::MnemonicButton(const QKeyEvent& key) const {
    if (key.modifiers() != Qt::AltModifier) {
        return nullptr;
    }
    const QKeySequence pressed(key.key() | Qt::AltModifier);
    for (const ControlLayout& entry : MainControls()) {
        QWidget* control = Control(entry.id);
        if (entry.kind == ControlKind::kButton && control->isEnabled() && control->isVisible() &&
            QKeySequence::mnemonic(ToQString(entry.caption)) == pressed) {
            return control;
        }
    }
    return nullptr;
}

// F10 does what a lone Alt does: the menu bar takes the keyboard, its first title marked,
// and a letter then opens that menu. The menu bar watches for an Alt tap itself; F10 is
// handed to it as one.
void QtMainWindow::OpenMenuBarByKeyboard() {
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : this;
    // An Alt key event reports Alt toggled in its modifiers(): built with none, its press
    // says Alt is down, as a real press does.
    QKeyEvent press(QEvent::ShortcutOverride, Qt::Key_Alt, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier);
    QCoreApplication::sendEvent(target, &release);
}

bool QtMainWindow::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // Qt would have started the tooltip's wait again at the tick's move (FollowTick): this
    // one ended early. Ignored, it does not start the short wait that follows a shown tip.
    if (type == QEvent::ToolTip && m_qtBehind && watched->isWidgetType() &&
        static_cast<const QWidget*>(watched)->window() == this) {
        event->ignore();
        return true;
    }
    if ((type == QEvent::Enter || type == QEvent::Leave) && watched == windowHandle()) {
        m_pointerInside = type == QEvent::Enter;
    }
    if (CutsTooltipWait(type)) {
        m_tipWaitCut = true;
    }
    if (IsFromServer(type) && watched == windowHandle()) {
        // Qt's idea of the pointer is the server's again: the next tick is followed afresh.
        m_followed.reset();
        m_qtBehind = false;
    }
    if ((type == QEvent::Enter || type == QEvent::MouseMove) && watched == windowHandle() &&
        m_pointerSeen) {
        const QPointF global = static_cast<const QSinglePointEvent&>(*event).globalPosition();
        // A screen keeps its top left corner in device pixels; the rest scales by its ratio.
        const QScreen* screen = windowHandle()->screen();
        const QPointF origin = screen->geometry().topLeft();
        const QPointF pixels = origin + (global - origin) * screen->devicePixelRatio();
        m_pointerSeen(Point{qRound(pixels.x()), qRound(pixels.y())});
    }
    if (IsHover(type) && IsOffControl(watched)) {
        return true;
    }
    if ((type != QEvent::ShortcutOverride && type != QEvent::KeyPress) ||
        QApplication::activeWindow() != this || QApplication::activePopupWidget() ||
        menuBar()->activeAction()) {
        return QMainWindow::eventFilter(watched, event);
    }
    const auto& key = static_cast<const QKeyEvent&>(*event);
    if (QWidget* button = MnemonicButton(key)) {
        // Taken from the shortcut map, where the menu title's equal key would make both
        // ambiguous; the key press that follows clicks the button.
        event->accept();
        if (type == QEvent::KeyPress) {
            static_cast<QPushButton*>(button)->animateClick();
        }
        return true;
    }
    if (type == QEvent::KeyPress && key.key() == Qt::Key_F10 && key.modifiers() == Qt::NoModifier) {
        OpenMenuBarByKeyboard();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

// A combo box selects its first item as soon as it has one; a list here keeps its selection,
// none after filling, until the form sets one: a settings value that is no index of the list
// must leave it unselected.
void QtMainWindow::AddItem(ListId list, std::string_view item) {
    QComboBox* box = List(list);
    const int selected = box->currentIndex();
    box->addItem(ToQString(item));
    box->setCurrentIndex(selected);
}

int16_t QtMainWindow::ListIndex(ListId list) const {
    return static_cast<int16_t>(List(list)->currentIndex());
}

void QtMainWindow::SetListIndex(ListId list, int16_t index) {
    List(list)->setCurrentIndex(index);
}

// A control turned on again has missed where the pointer went meanwhile (IsOffControl).
void QtMainWindow::SetEnabled(ControlId control, bool enabled) {
    QWidget* widget = Control(control);
    const bool wasOff = !widget->isEnabled();
    widget->setEnabled(enabled);
    if (enabled && wasOff) {
        CatchUpHover(widget);
    }
}

bool QtMainWindow::Enabled(ControlId control) const {
    return Control(control)->isEnabled();
}

// The window's focus widget is also the one it gives the focus back to when it is activated.
std::optional<ControlId> QtMainWindow::FocusedControl() const {
    const QWidget* focus = focusWidget();
    for (const ControlLayout& entry : MainControls()) {
        if (focus && Control(entry.id) == focus) {
            return entry.id;
        }
    }
    return std::nullopt;
}

void QtMainWindow::SetFocus(ControlId control) {
    Control(control)->setFocus(Qt::OtherFocusReason);
}

void QtMainWindow::SetItemChecked(uint16_t command, bool checked) {
    if (QAction* action = MenuItem(command)) {
        action->setChecked(checked);
    }
}

// While the motion runs the pointer crosses the window several times a second, and every
// control it enters or leaves repaints for its hover look, a list also at each part of it
// the pointer moves onto. A control that is off has no hover look: those repaints would draw
// the same pixels again. Its hover events are dropped instead.
bool QtMainWindow::IsOffControl(const QObject* watched) const {
    if (!watched->isWidgetType() || static_cast<const QWidget*>(watched)->isEnabled()) {
        return false;
    }
    return std::find(m_controls.begin(), m_controls.end(), watched) != m_controls.end();
}

void QtMainWindow::SetItemEnabled(uint16_t command, bool enabled) {
    if (QAction* action = MenuItem(command)) {
        action->setEnabled(enabled);
    }
}

void QtMainWindow::SetMenuEnabled(MenuRole menu, bool enabled) {
    if (QMenu* shown = Menu(menu)) {
        shown->menuAction()->setEnabled(enabled);
    }
}

// Off the bar the menu lives on as a popup, and keeps its place for when it comes back.
void QtMainWindow::SetMenuVisible(MenuRole menu, bool visible) {
    if (QMenu* shown = Menu(menu)) {
        shown->menuAction()->setVisible(visible);
    }
}

void QtMainWindow::PopupMenu(MenuRole menu) {
    if (QMenu* popup = Menu(menu)) {
        popup->exec(QCursor::pos());
    }
}

void QtMainWindow::ArmTimer(int32_t delayMs) {
    m_timer.Start(delayMs);
    StopMotionEvents();
}

// Stopped with the pointer over the window, Qt is told where the last tick left it if it
// was not: hover and tooltip at rest come as after a motion from the server.
void QtMainWindow::DisarmTimer() {
    m_timer.Stop();
    FollowTick(true);
    ResumeMotionEvents();
}

void QtMainWindow::Ticker::timerEvent(QTimerEvent* event) {
    if (event->timerId() == m_timer.timerId()) {
        m_tick();
    } else {
        QObject::timerEvent(event);
    }
}

std::optional<Point> QtMainWindow::TickDesktop::GetCursorPos() {
    m_lastKnown = m_desktop.GetCursorPos();
    m_lastWasMotion = false;
    return m_lastKnown;
}

bool QtMainWindow::TickDesktop::SetCursorPos(Point pointer) {
    const bool sent = m_desktop.SetCursorPos(pointer);
    if (sent) {
        m_lastKnown = pointer;
        m_lastWasMotion = true;
    }
    return sent;
}

// While the motion runs the pointer crosses the window several times a second, each motion
// an event or two from the server that wakes Qt's event reader thread and then this one,
// hundreds of times in a crossing where the window's look changes twice or so. The server
// stops sending motion events to the window for as long as the motion runs; the crossings
// of the window's edge still come from it, and inside the window the tick says where the
// pointer went (FollowTick).
void QtMainWindow::StopMotionEvents() {
    xcb_connection_t* connection = QtXcbConnection();
    const auto window = static_cast<xcb_window_t>(internalWinId());
    if (connection == nullptr || window == XCB_WINDOW_NONE) {
        return;
    }
    if (m_motionEvents && m_motionEvents->Window() != window) {
        m_motionEvents.reset();
    }
    if (!m_motionEvents) {
        m_motionEvents = std::make_unique<X11MotionEvents>(connection, window);
    }
    if (!m_motionEvents->Stopped()) {
        m_motionEvents->Stop();
        m_followed.reset();
    }
}

void QtMainWindow::ResumeMotionEvents() {
    if (m_motionEvents) {
        m_motionEvents->Resume();
    }
    m_followed.reset();
    m_qtBehind = false;
}

// After each tick the window is told where the tick left the pointer, as the platform
// plugin tells it where the server's motion event puts it: Qt's window system input, so
// that Qt's idea of the pointer stays whole (a dialog blocks it, a popup takes it). The
// window lights up and puts out its controls and follows a held button as it would on the
// server's event. Only while the server says the pointer is in the window (or a button
// pressed in it holds the pointer there), and not while a popup has the mouse: the popup
// still has its motion events. A pointer moved by hand in between is followed at the next
// tick.
//
// A move is a dozen events through QApplication, and most ticks over the window keep the
// pointer over the same control, where nothing on screen changes: Qt is told only when the
// spot under the pointer changes (SpotAt), while a tooltip is up (its place and its short
// wait follow each move) and once the pointer rests, in the motion or stopped, so that the
// tooltip comes at rest as after the server's motion (unless a key, a press or the focus
// stopped the wait after the pointer's last move, which leaves none). Between those Qt's
// tooltip wait runs from an older move, and the tooltip it would bring up under the moving
// pointer is dropped (eventFilter).
void QtMainWindow::FollowTick(bool atRest) {
    const auto forget = [this] {
        m_followed.reset();
        m_lastTick.reset();
        m_qtBehind = false;
    };
    if (!m_motionEvents || !m_motionEvents->Stopped()) {
        return forget();
    }
    if (atRest && !m_qtBehind) {
        return;
    }
    // Most ticks leave the pointer outside the window: that is the first thing looked at.
    const Qt::MouseButtons buttons = QGuiApplication::mouseButtons();
    if (!m_pointerInside && buttons == Qt::NoButton) {
        return forget();
    }
    const std::optional<Point> known = m_tickDesktop.LastKnown();
    QWindow* handle = windowHandle();
    if (!known || handle == nullptr || !isVisible() || QApplication::activePopupWidget()) {
        return forget();
    }
    const Point pointer = m_tickDesktop.LastWasMotion() ? m_motionEvents->Landing(*known) : *known;
    // A screen keeps its top left corner in device pixels; the rest scales by its ratio.
    const QScreen* screen = handle->screen();
    const QPointF origin = screen->geometry().topLeft();
    const QPointF global =
        origin + (QPointF(pointer.x, pointer.y) - origin) / screen->devicePixelRatio();
    const QPointF local = handle->mapFromGlobal(global);
    const bool overWindow = local.x() >= 0 && local.y() >= 0 && local.x() < handle->width() &&
                            local.y() < handle->height();
    if (!overWindow && buttons == Qt::NoButton) {
        return forget();
    }
    const bool rested = atRest || (m_lastTick && *m_lastTick == global);
    if (!atRest) {
        m_lastTick = global;
    }
    if (m_followed && m_followed->global == global) {
        return;  // Qt drops a move to where the pointer already is
    }
    const HoverSpot spot = SpotAt(local.toPoint());
    const bool sameLook = m_followed && m_followed->spot == spot && !spot.everyMove &&
                          buttons == Qt::NoButton && !QToolTip::isVisible();
    if (sameLook && !rested) {
        m_qtBehind = true;
        m_tipWaitCut = false;  // the tick's move would have started the wait again
        return;
    }
    m_followed = Followed{global, spot};
    m_qtBehind = false;
    if (sameLook && m_tipWaitCut) {
        // Something stopped the wait after the pointer's last move: told now, Qt would
        // start it again.
        return;
    }
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    qt_handleMouseEvent(handle, local, global, buttons, Qt::NoButton, QEvent::MouseMove,
                        QGuiApplication::keyboardModifiers(), static_cast<int>(now.count()));
    // The leaving it may have brought came before the move that starts the wait again.
    m_tipWaitCut = false;
}

const ListBox* QtMainWindow::ListUnder(const QWidget* widget) const {
    for (ListId list : kAllLists) {
        if (List(list) == widget) {
            return static_cast<const ListBox*>(List(list));
        }
    }
    return nullptr;
}

// As Qt picks the widget a move goes to; a list lights up its arrow or its field, the menu
// bar the title under the pointer. Any other widget here lights up whole, on entering and
// leaving.
QtMainWindow::HoverSpot QtMainWindow::SpotAt(QPoint local) const {
    const QWidget* under = childAt(local);
    HoverSpot spot{under ? under : this};
    for (const QWidget* widget = spot.widget; widget != nullptr;
         widget = widget->isWindow() ? nullptr : widget->parentWidget()) {
        if (!widget->isEnabled()) {
            continue;  // no hover look (IsOffControl)
        }
        if (widget == m_menuBar) {
            spot.part = reinterpret_cast<uintptr_t>(m_menuBar->actionAt(widget->mapFrom(this, local)));
        } else if (const ListBox* list = ListUnder(widget)) {
            spot.part = static_cast<uintptr_t>(list->PartAt(widget->mapFrom(this, local)));
        } else if (widget->hasMouseTracking()) {
            spot.everyMove = true;
        }
    }
    return spot;
}

void QtMainWindow::Unload() {
    close();
}

// However the window is closed; the program ends with it.
void QtMainWindow::closeEvent(QCloseEvent* event) {
    m_form.Shutdown();
    event->accept();
    QCoreApplication::quit();
}

void QtMainWindow::ShowMessageBox(std::string_view title, std::string_view text, MessageKind kind) {
    QMessageBox box(MessageIcon(kind), ToQString(title), ToQString(text), QMessageBox::Ok, this);
    box.exec();
}

void QtMainWindow::SetVisible(bool visible) {
    if (visible) {
        showNormal();
    } else {
        hide();
    }
}

bool QtMainWindow::AddTrayIcon() {
    if (!m_tray) {
        m_tray = std::make_unique<QSystemTrayIcon>(windowIcon());
        m_tray->setToolTip(ToQString(kAppTitle));
        // Only the presses act; double clicks and the middle button do nothing.
        QObject::connect(m_tray.get(), &QSystemTrayIcon::activated, this,
                         [this](QSystemTrayIcon::ActivationReason reason) {
                             if (reason == QSystemTrayIcon::Trigger) {
                                 m_form.TrayIcon_Callback(TrayPress::kLeft);
                             } else if (reason == QSystemTrayIcon::Context) {
                                 m_form.TrayIcon_Callback(TrayPress::kRight);
                             }
                         });
    }
    // Shown also where no tray host runs yet: one that starts later takes the icon in.
    m_tray->show();
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void QtMainWindow::Minimize() {
    showMinimized();
}

void QtMainWindow::DeleteTrayIcon() {
    m_tray.reset();
}

void QtMainWindow::ShowAbout(clsFileExe* linkOpener) {
    ShowAboutDialog(this, linkOpener);
}

void QtMainWindow::BringToFront() {
    raise();
    activateWindow();
}

bool QtMainWindow::ModalDialogOpen() const {
    return QApplication::activeModalWidget() != nullptr;
}

void QtMainWindow::BringModalDialogToFront() {
    if (QWidget* dialog = QApplication::activeModalWidget()) {
        dialog->raise();
        dialog->activateWindow();
    }
}

}  // namespace pendrel
