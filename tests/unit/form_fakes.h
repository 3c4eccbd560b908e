#pragma once

// Stand-ins for the window and the platform services of the main form: each records what
// the form did to it, so that tests compare whole states.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "core/globals.h"
#include "core/ini.h"
#include "core/main_form.h"
#include "core/ports/desktop.h"
#include "core/ports/file.h"
#include "core/ports/file_exe.h"
#include "core/ports/key_grabber.h"
#include "core/ports/main_view.h"
#include "core/tick_schedule.h"

namespace pendrel {

struct ViewState {
    std::map<ListId, std::vector<std::string>> items;
    std::map<ListId, int16_t> selection;
    std::map<uint16_t, bool> checked;  // menu items by command number
    std::map<ControlId, bool> enabled;
    std::map<uint16_t, bool> itemEnabled;
    std::map<MenuRole, bool> menuEnabled;
    std::map<MenuRole, bool> menuVisible;
    std::optional<ControlId> focus;
    bool timer = false;
    bool unloaded = false;
    bool visible = true;
    std::vector<std::pair<std::string, MessageKind>> messages;
    bool operator==(const ViewState&) const = default;
};

// What becomes of the focus when the control that has it is disabled: Windows leaves it
// nowhere, Qt passes it on to the next enabled control of the tab order.
enum class FocusOnDisable { kLost, kPassedOn };

class FakeView final : public MainView {
public:
    ViewState state;
    bool trayAvailable = true;  // whether a tray host shows the icon
    bool modalOpen = false;     // a dialog of ours is open over the window
    clsFileExe* aboutLinkOpener = nullptr;  // what the last About dialog opens its links with
    FocusOnDisable focusOnDisable = FocusOnDisable::kLost;
    int dpi = 96;
    Rect screen{0, 0, 1024, 768};
    Rect frame{0, 0, 400, 140};
    // The window's own calls in order, for what only order shows (opening, tray, popup).
    std::vector<std::string> calls;
    // Every delay the timer was armed for.
    std::vector<int32_t> arms;
    TimerPace timerPace = TimerPace::kFromEachFiring;
    // The title of every message box, in order.
    std::vector<std::string> boxTitles;
    // Where the window stood when each box was shown.
    std::vector<Rect> framesAtBoxes;
    // What the window held when it was placed, and when it was first shown.
    ViewState atPlace;
    ViewState atShow;
    MainWindowPixels placed{};

    void AddItem(ListId list, std::string_view item) override {
        state.items[list].emplace_back(item);
    }
    int16_t ListIndex(ListId list) const override {
        const auto it = state.selection.find(list);
        return it == state.selection.end() ? kNoSelection : it->second;
    }
    void SetListIndex(ListId list, int16_t index) override { state.selection[list] = index; }

    void SetEnabled(ControlId control, bool enabled) override {
        state.enabled[control] = enabled;
        if (!enabled && state.focus == control) {
            state.focus =
                focusOnDisable == FocusOnDisable::kLost ? std::nullopt : NextFocus(control);
        }
    }
    bool Enabled(ControlId id) const override {
        const auto it = state.enabled.find(id);
        return it == state.enabled.end() || it->second;
    }
    std::optional<ControlId> FocusedControl() const override { return state.focus; }
    void SetFocus(ControlId control) override { state.focus = control; }

    void SetItemChecked(uint16_t command, bool checked) override {
        state.checked[command] = checked;
    }
    void SetItemEnabled(uint16_t command, bool enabled) override {
        state.itemEnabled[command] = enabled;
    }
    void SetMenuEnabled(MenuRole menu, bool enabled) override { state.menuEnabled[menu] = enabled; }
    void SetMenuVisible(MenuRole menu, bool visible) override { state.menuVisible[menu] = visible; }
    void PopupMenu(MenuRole menu) override {
        calls.push_back(menu == MenuRole::kTrayPopup ? "popup POPUP" : "popup other");
    }

    void ArmTimer(int32_t delayMs) override {
        state.timer = true;
        arms.push_back(delayMs);
    }
    void DisarmTimer() override {
        state.timer = false;
        calls.push_back("timer off");
    }
    bool TimerEnabled() const override { return state.timer; }
    TimerPace PaceOfTimer() const override { return timerPace; }

    int DotsPerInch() const override { return dpi; }
    void PlaceControls(const MainWindowPixels& pixels) override {
        placed = pixels;
        atPlace = state;
        calls.push_back("place");
    }
    Rect ScreenRect() const override { return screen; }
    Rect FrameRect() const override { return frame; }
    void MoveFrameTo(Point topLeft) override {
        frame = {topLeft.x, topLeft.y, topLeft.x + frame.right - frame.left,
                 topLeft.y + frame.bottom - frame.top};
        calls.push_back("move " + std::to_string(topLeft.x) + "," + std::to_string(topLeft.y));
    }
    void ShowAtStart() override {
        state.visible = true;
        atShow = state;
        calls.push_back("show at start");
    }
    void SetVisible(bool visible) override {
        state.visible = visible;
        calls.push_back(visible ? "show" : "hide");
    }
    void Minimize() override { calls.push_back("minimize"); }
    void BringToFront() override { calls.push_back("front"); }
    bool ModalDialogOpen() const override { return modalOpen; }
    void BringModalDialogToFront() override { calls.push_back("dialog front"); }
    void Unload() override { state.unloaded = true; }

    bool AddTrayIcon() override {
        calls.push_back("tray add");
        return trayAvailable;
    }
    void DeleteTrayIcon() override { calls.push_back("tray delete"); }
    void ShowAbout(clsFileExe* linkOpener) override {
        calls.push_back("about");
        aboutLinkOpener = linkOpener;
    }
    void ShowMessageBox(std::string_view title, std::string_view text, MessageKind kind) override {
        state.messages.emplace_back(text, kind);
        boxTitles.emplace_back(title);
        framesAtBoxes.push_back(frame);
    }

    // Menus start enabled and unchecked, as on a new window.
    bool MenuEnabled(MenuRole menu) const {
        const auto it = state.menuEnabled.find(menu);
        return it == state.menuEnabled.end() || it->second;
    }
    bool ItemEnabled(MenuCommand group, int index) const {
        const auto it = state.itemEnabled.find(CommandNumber(group, index));
        return it == state.itemEnabled.end() || it->second;
    }
    // The checked items of a list's menu group.
    std::vector<int16_t> Checked(ListId list) const {
        std::vector<int16_t> checked;
        for (size_t i = 0; i < ListItems(list).size(); ++i) {
            const auto it = state.checked.find(CommandNumber(MarkGroup(list), static_cast<int>(i)));
            if (it != state.checked.end() && it->second) {
                checked.push_back(static_cast<int16_t>(i));
            }
        }
        return checked;
    }

private:
    // The next control after `from` in the tab order that takes the focus, round to the start.
    std::optional<ControlId> NextFocus(ControlId from) const {
        const auto controls = MainControls();
        const auto at = static_cast<size_t>(from);
        for (size_t step = 1; step < controls.size(); ++step) {
            const ControlLayout& next = controls[(at + step) % controls.size()];
            if (next.kind != ControlKind::kLabel && Enabled(next.id)) {
                return next.id;
            }
        }
        return std::nullopt;
    }
};

// A clock that stands still until a test moves it.
class FakeClock final : public TickClock {
public:
    TickTime now{};
    TickTime Now() const override { return now; }
};

class FakeDesktop final : public Desktop {
public:
    std::optional<Rect> workArea = Rect{0, 0, 800, 560};
    bool readFails = false;
    bool writesFail = false;
    Point pointer{100, 100};
    std::vector<Point> writes;  // every write asked for, refused ones too

    std::optional<Rect> QueryWorkArea() override { return workArea; }
    std::optional<Point> GetCursorPos() override {
        if (readFails) {
            return std::nullopt;
        }
        return pointer;
    }
    bool SetCursorPos(Point p) override {
        writes.push_back(p);
        if (writesFail) {
            return false;
        }
        pointer = p;
        return true;
    }
};

// A profile file per name: section → key → value; writes can be made to fail.
class FakeProfile final : public ProfileFunctions {
public:
    std::map<std::string, std::map<std::string, std::map<std::string, std::string>>> files;
    bool writesFail = false;
    // Every write in order: file, section, key, value.
    std::vector<std::tuple<std::string, std::string, std::string, std::string>> writes;
    // Saves and their writes in order: "begin <file>", "write <key>", "end".
    std::vector<std::string> saves;

    void BeginWrites(std::string_view fileName) override {
        saves.push_back("begin " + std::string(fileName));
    }
    bool EndWrites() override {
        saves.push_back("end");
        return !writesFail;
    }

    std::string GetString(std::string_view section, std::string_view key, std::string_view fallback,
                          size_t bufferChars, std::string_view fileName) override {
        std::string value(fallback);
        if (const auto file = files.find(std::string(fileName)); file != files.end()) {
            if (const auto sec = file->second.find(std::string(section));
                sec != file->second.end()) {
                if (const auto k = sec->second.find(std::string(key)); k != sec->second.end()) {
                    value = k->second;
                }
            }
        }
        // Cut to the buffer, as the platform does; the fakes' values are ASCII.
        if (bufferChars == 0) {
            return {};
        }
        return value.substr(0, bufferChars - 1);
    }

    int32_t WriteString(std::string_view section, std::string_view key, std::string_view value,
                        std::string_view fileName) override {
        writes.emplace_back(fileName, section, key, value);
        saves.push_back("write " + std::string(key));
        if (writesFail) {
            return 0;
        }
        files[std::string(fileName)][std::string(section)][std::string(key)] = value;
        return 1;
    }
};

// The keys as the system would hold them for the window: what is grabbed, what other
// programs hold, and where a press goes.
class FakeKeyGrabber final : public KeyGrabber {
public:
    std::optional<KeyChord> start;
    std::optional<KeyChord> stop;
    std::vector<KeyChord> taken;  // held by other programs
    HotKeyTarget* target = nullptr;
    int grabs = 0;     // grabs not yet released: more than one would stack
    int overlaps = 0;  // grabs while something was still held
    std::vector<std::string> calls;

    void GrabKeys(std::optional<KeyChord> startKey, std::optional<KeyChord> stopKey,
                  HotKeyTarget& to) override {
        calls.push_back("grab");
        if (grabs > 0) {
            ++overlaps;
        }
        ++grabs;
        start = Free(startKey);
        stop = Free(stopKey);
        target = &to;
    }
    void ReleaseKeys() override {
        calls.push_back("release");
        grabs = 0;
        start.reset();
        stop.reset();
        target = nullptr;
    }

    // The user presses a chord anywhere: true when it reached the form.
    bool Press(const KeyChord& chord) {
        if (target && start == chord) {
            target->S_HotKey(0);
            return true;
        }
        if (target && stop == chord) {
            target->S_HotKey(1);
            return true;
        }
        return false;
    }

private:
    std::optional<KeyChord> Free(std::optional<KeyChord> chord) const {
        for (const KeyChord& held : taken) {
            if (chord == held) {
                return std::nullopt;
            }
        }
        return chord;
    }
};

// What the utility objects see and do, shared by the ones start-up makes.
struct FakeShell {
    std::map<std::string, int16_t> existFlags;  // F_ExistFile's answer by path; 0 otherwise
    std::string refusal;              // F_ExecuteFileRelation's and F_OpenBrowser's answer
    std::vector<std::string> opened;  // every path handed to the shell
    // Every address handed to F_OpenBrowser, with the window it was given.
    std::vector<std::pair<WindowHandle, std::string>> browsed;
};

class FakeFile final : public clsFile {
public:
    explicit FakeFile(FakeShell& shell) : m_shell(shell) {}
    int16_t F_ExistFile(std::string_view path) override {
        const auto it = m_shell.existFlags.find(std::string(path));
        return it == m_shell.existFlags.end() ? int16_t{0} : it->second;
    }
    std::string F_GetFileDialog(int16_t, WindowHandle, std::string_view, std::string_view,
                                std::string_view, std::string_view, int16_t) override {
        return {};
    }
    std::string F_OpenFindDialog(WindowHandle, std::string_view) override { return {}; }
    Amount F_GetDiskFreeSpace2(std::string_view, int16_t) override { return {}; }

private:
    FakeShell& m_shell;
};

class FakeFileExe final : public clsFileExe {
public:
    explicit FakeFileExe(FakeShell& shell) : m_shell(shell) {}
    std::string F_ExecuteFileRelation(std::string_view path) override {
        m_shell.opened.emplace_back(path);
        return m_shell.refusal;
    }
    int32_t F_FileCopy(WindowHandle, std::string_view, std::string_view) override { return 0; }
    std::string F_FileDelete(WindowHandle, std::string_view, int16_t) override { return "0"; }
    std::string F_GetPathWithRelation(std::string_view) override { return {}; }
    std::string F_GetPathFromLNK(std::string_view, int16_t) override { return {}; }
    std::string F_CreateLNK(std::string_view, std::string_view) override { return {}; }
    int32_t F_ShellWaitProcess(std::string_view) override { return 0; }
    std::string F_OpenBrowser(WindowHandle window, std::string_view address) override {
        m_shell.browsed.emplace_back(window, address);
        return m_shell.refusal;
    }
    std::string F_ShowPropety(std::string_view, WindowHandle) override { return {}; }

private:
    FakeShell& m_shell;
};

class FakeUtilities final : public UtilityFactory {
public:
    FakeShell shell;
    int made = 0;
    std::unique_ptr<clsFile> NewFile() override {
        ++made;
        return std::make_unique<FakeFile>(shell);
    }
    std::unique_ptr<clsFileExe> NewFileExe() override {
        ++made;
        return std::make_unique<FakeFileExe>(shell);
    }
};

// Where the fixture's program lives, keeps its settings and finds its documents: beside
// itself first, then in a second folder.
inline ProgramPaths TestPaths() {
    return {"/opt/pendrel/bin",
            "/home/user/.config/pendrel/Pendrel.ini",
            {"/opt/pendrel/bin", "/opt/pendrel/share/doc/pendrel"}};
}

// The form with every fake. The globals that start-up sets go back to their empty state
// with the fixture, so that no test sees another's objects.
struct FormFixture {
    FakeView view;
    FakeDesktop desktop;
    FakeProfile profile;
    FakeKeyGrabber keys;
    FakeUtilities utilities;
    FakeClock clock;
    frmMain form{view, FormServices{desktop, profile, keys, utilities, clock}, TestPaths()};

    FormFixture() = default;
    FormFixture(const FormFixture&) = delete;
    FormFixture& operator=(const FormFixture&) = delete;
    ~FormFixture() {
        g_objFile.reset();
        g_objFileExe.reset();
        g_sAppPath.clear();
        g_sIniPath.clear();
    }
};

}  // namespace pendrel
