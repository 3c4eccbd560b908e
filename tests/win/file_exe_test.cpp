// clsFileExe against the real shell, Windows Script Host and processes, in a private folder;
// and the late-bound automation helper underneath the shortcut operations.
#include "win/file_exe_win.h"

#include <windows.h>

#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "win/automation_win.h"
#include "win/system_error_win.h"
#include "win/text_win.h"

namespace pendrel {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr char kFileNotFound[] = "ファイルが見つかりません！";
constexpr char kPathNotFound[] = "パスが見つかりません！";
constexpr char kNoAssociation[] = "関連付けが指定されていません！";
constexpr char kNoPropertySheet[] = "のプロパティダイアログが表示できませんでした！";

std::string Utf8(const fs::path& path) {
    return Narrow(path.wstring());
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    ASSERT_TRUE(out.good()) << Utf8(path);
}

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A path as a command line names a program: in quotes.
std::string Quoted(const fs::path& path) {
    std::string quoted(1, '"');
    quoted += Utf8(path);
    quoted += '"';
    return quoted;
}

fs::path ExeDirectory() {
    wchar_t path[MAX_PATH * 4]{};
    GetModuleFileNameW(nullptr, path, MAX_PATH * 4);
    return fs::path(path).parent_path();
}

bool RunningUnderWine() {
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

// A name no earlier run left behind: the recycle bin and other programs outlive a test.
std::wstring UniqueName(std::wstring_view stem, std::wstring_view extension) {
    static unsigned counter = 0;
    return std::wstring(stem) + L"-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
           std::to_wstring(GetTickCount64()) + L"-" + std::to_wstring(++counter) +
           std::wstring(extension);
}

// The error text of a trapped error: a signed decimal alone on the first line, CR LF, and a
// description that is not empty.
::testing::AssertionResult IsErrorText(const std::string& text) {
    static const std::regex form("(-?[0-9]+)\r\n[^\r\n].*", std::regex::extended);
    std::smatch parts;
    if (!std::regex_match(text, parts, form)) {
        return ::testing::AssertionFailure() << "not number CRLF description: [" << text << "]";
    }
    if (std::stoll(parts[1].str()) >= 0) {
        return ::testing::AssertionFailure() << "a failure's number is negative: " << text;
    }
    return ::testing::AssertionSuccess();
}

// What a dialog box of this process showed before it was answered.
struct SeenDialog {
    std::wstring title;
    std::wstring text;         // its visible static texts, one per line
    std::vector<int> buttons;  // the identifiers of its visible buttons
    bool exclamation = false;  // it shows the system's exclamation-mark icon
};

// Answers the dialog boxes of this process from a thread of its own while it lives, as a user
// would: Yes where there is a Yes, else OK, else it closes the box. It notes what each box
// showed. The box itself runs its modal loop on the test's thread.
class DialogWatcher {
public:
    DialogWatcher() : m_thread([this] { Run(); }) {}
    ~DialogWatcher() {
        m_stop = true;
        m_thread.join();
    }
    DialogWatcher(const DialogWatcher&) = delete;
    DialogWatcher& operator=(const DialogWatcher&) = delete;

    std::vector<SeenDialog> Seen() {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_seen;
    }

private:
    void Run() {
        while (!m_stop) {
            EnumWindows(&DialogWatcher::Visit, reinterpret_cast<LPARAM>(this));
            Sleep(50);
        }
    }

    static BOOL CALLBACK Visit(HWND window, LPARAM self) {
        reinterpret_cast<DialogWatcher*>(self)->Answer(window);
        return TRUE;
    }

    static BOOL CALLBACK ReadChild(HWND child, LPARAM target) {
        auto& seen = *reinterpret_cast<SeenDialog*>(target);
        if (!IsWindowVisible(child)) {
            return TRUE;
        }
        wchar_t className[32]{};
        GetClassNameW(child, className, 32);
        const LONG style = GetWindowLongW(child, GWL_STYLE);
        if (lstrcmpiW(className, L"Button") == 0) {
            seen.buttons.push_back(GetDlgCtrlID(child));
        } else if (lstrcmpiW(className, L"Static") == 0 && (style & SS_TYPEMASK) == SS_ICON) {
            const auto icon = reinterpret_cast<HICON>(SendMessageW(child, STM_GETICON, 0, 0));
            seen.exclamation = icon && icon == LoadIconW(nullptr, IDI_EXCLAMATION);
        } else if (lstrcmpiW(className, L"Static") == 0) {
            wchar_t text[1024]{};
            if (GetWindowTextW(child, text, 1024) > 0) {
                seen.text += seen.text.empty() ? text : std::wstring(L"\n") + text;
            }
        }
        return TRUE;
    }

    void Answer(HWND window) {
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        wchar_t className[32]{};
        GetClassNameW(window, className, 32);
        if (process != GetCurrentProcessId() || !IsWindowVisible(window) ||
            lstrcmpW(className, L"#32770") != 0) {
            return;
        }
        const ULONGLONG now = GetTickCount64();
        auto [answered, first] = m_answered.try_emplace(window, now);
        if (first) {
            SeenDialog seen;
            wchar_t title[256]{};
            GetWindowTextW(window, title, 256);
            seen.title = title;
            EnumChildWindows(window, &DialogWatcher::ReadChild, reinterpret_cast<LPARAM>(&seen));
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_seen.push_back(std::move(seen));
        } else if (now - answered->second < 1000) {
            return;  // answered a moment ago and still closing
        }
        answered->second = now;
        for (const int button : {IDYES, IDOK}) {
            if (HWND control = GetDlgItem(window, button); control && IsWindowVisible(control)) {
                PostMessageW(window, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                             reinterpret_cast<LPARAM>(control));
                return;
            }
        }
        PostMessageW(window, WM_CLOSE, 0, 0);
    }

    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::vector<SeenDialog> m_seen;
    std::map<HWND, ULONGLONG> m_answered;  // only the watcher's thread touches it
    std::thread m_thread;                  // last: it starts once the rest is ready
};

struct WindowSearch {
    const std::wstring& titlePart;
    HWND found;
};

BOOL CALLBACK MatchForeignWindow(HWND window, LPARAM target) {
    auto& search = *reinterpret_cast<WindowSearch*>(target);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    wchar_t title[512]{};
    GetWindowTextW(window, title, 512);
    if (process != GetCurrentProcessId() && IsWindowVisible(window) &&
        std::wstring_view(title).find(search.titlePart) != std::wstring_view::npos) {
        search.found = window;
        return FALSE;
    }
    return TRUE;
}

// A top-level window of another process whose title holds the given text.
HWND FindForeignWindow(const std::wstring& titlePart) {
    WindowSearch search{titlePart, nullptr};
    EnumWindows(&MatchForeignWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND WaitForForeignWindow(const std::wstring& titlePart, DWORD milliseconds) {
    const ULONGLONG end = GetTickCount64() + milliseconds;
    for (;;) {
        if (HWND window = FindForeignWindow(titlePart)) {
            return window;
        }
        if (GetTickCount64() > end) {
            return nullptr;
        }
        Sleep(100);
    }
}

// Closes another program through its window, as a user would, and waits for its process to
// end; a program that does not end is ended by force, so that none outlives the test.
// True when the window's close was enough.
bool CloseProgramOf(HWND window) {
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    const HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, processId);
    PostMessageW(window, WM_CLOSE, 0, 0);
    if (!process) {
        return false;
    }
    const bool ended = WaitForSingleObject(process, 10000) == WAIT_OBJECT_0;
    if (!ended) {
        TerminateProcess(process, 1);
        WaitForSingleObject(process, 5000);
    }
    CloseHandle(process);
    return ended;
}

// A name as a shell folder hands it over, in whichever of its three forms.
std::wstring StrRetText(STRRET& name, PCUITEMID_CHILD item) {
    switch (name.uType) {
        case STRRET_WSTR: {
            std::wstring text = name.pOleStr ? name.pOleStr : L"";
            CoTaskMemFree(name.pOleStr);
            return text;
        }
        case STRRET_OFFSET:
            return Widen(reinterpret_cast<const char*>(item) + name.uOffset);
        default:
            return Widen(name.cStr);
    }
}

// The names the recycle bin lists, as the shell shows them.
std::vector<std::wstring> RecycleBinNames() {
    std::vector<std::wstring> names;
    const ComApartment apartment;
    IShellFolder* desktop = nullptr;
    if (FAILED(SHGetDesktopFolder(&desktop))) {
        return names;
    }
    PIDLIST_ABSOLUTE bin = nullptr;
    IShellFolder* folder = nullptr;
    IEnumIDList* items = nullptr;
    if (SUCCEEDED(SHGetSpecialFolderLocation(nullptr, CSIDL_BITBUCKET, &bin)) &&
        SUCCEEDED(desktop->BindToObject(bin, nullptr, IID_IShellFolder,
                                        reinterpret_cast<void**>(&folder))) &&
        folder->EnumObjects(nullptr, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN,
                            &items) == S_OK) {
        PITEMID_CHILD item = nullptr;
        while (items->Next(1, &item, nullptr) == S_OK) {
            STRRET name{};
            if (SUCCEEDED(folder->GetDisplayNameOf(item, SHGDN_INFOLDER, &name))) {
                names.push_back(StrRetText(name, item));
            }
            CoTaskMemFree(item);
        }
    }
    if (items) {
        items->Release();
    }
    if (folder) {
        folder->Release();
    }
    CoTaskMemFree(bin);
    desktop->Release();
    return names;
}

bool InRecycleBin(const std::wstring& name) {
    for (const std::wstring& listed : RecycleBinNames()) {
        if (listed == name) {
            return true;
        }
    }
    return false;
}

// Wine keeps its recycle bin in the desktop's trash folder (the freedesktop.org layout).
fs::path WineTrashFolder() {
    if (const char* dataHome = std::getenv("XDG_DATA_HOME"); dataHome && *dataHome) {
        using ToDos = wchar_t*(CDECL*)(const char*);
        const auto toDos = reinterpret_cast<ToDos>(reinterpret_cast<void*>(
            GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name")));
        if (wchar_t* dos = toDos ? toDos(dataHome) : nullptr) {
            fs::path folder = fs::path(dos) / L"Trash";
            HeapFree(GetProcessHeap(), 0, dos);
            return folder;
        }
        return {};
    }
    wchar_t home[MAX_PATH]{};
    if (GetEnvironmentVariableW(L"WINEHOMEDIR", home, MAX_PATH) == 0) {
        return {};
    }
    std::wstring_view path(home);
    if (path.substr(0, 4) == L"\\??\\") {
        path.remove_prefix(4);
    }
    return fs::path(path) / L".local" / L"share" / L"Trash";
}

// The target a shortcut file holds, resolved as the shell resolves it: through the item list
// it stores. (Wine also stores the path in the ANSI code page, which loses Japanese names.)
std::wstring ShortcutTarget(const fs::path& shortcut) {
    const ComApartment apartment;
    IShellLinkW* link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&link)))) {
        return L"(no link object)";
    }
    std::wstring target = L"(not readable)";
    IPersistFile* file = nullptr;
    PIDLIST_ABSOLUTE item = nullptr;
    wchar_t path[MAX_PATH]{};
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
        SUCCEEDED(file->Load(shortcut.c_str(), STGM_READ)) && SUCCEEDED(link->GetIDList(&item)) &&
        item && SHGetPathFromIDListW(item, path)) {
        target = path;
    }
    CoTaskMemFree(item);
    if (file) {
        file->Release();
    }
    link->Release();
    return target;
}

// Text documents belong to the system's editor on Windows; a fresh Wine prefix has the
// editor's class ("txtfile") but no ".txt" key pointing to it. For the test's lifetime the
// classes get the missing link; a system that has one is left as it is.
class TextDocumentAssociation {
public:
    TextDocumentAssociation() {
        wchar_t className[64]{};
        LONG size = sizeof(className);
        if (RegQueryValueW(HKEY_CLASSES_ROOT, L".txt", className, &size) == ERROR_SUCCESS &&
            className[0] != L'\0') {
            return;
        }
        static constexpr wchar_t kTextClass[] = L"txtfile";
        m_added = RegSetKeyValueW(HKEY_CLASSES_ROOT, L".txt", nullptr, REG_SZ, kTextClass,
                                  sizeof(kTextClass)) == ERROR_SUCCESS;
    }
    ~TextDocumentAssociation() {
        if (m_added) {
            RegDeleteKeyW(HKEY_CLASSES_ROOT, L".txt");
        }
    }
    TextDocumentAssociation(const TextDocumentAssociation&) = delete;
    TextDocumentAssociation& operator=(const TextDocumentAssociation&) = delete;

private:
    bool m_added = false;
};

class FileExeTest : public testing::Test {
protected:
    Win32FileExe exe;
    fs::path folder;

    // A new folder under the user's temporary folder for every test.
    void SetUp() override {
        wchar_t temp[MAX_PATH + 1]{};
        ASSERT_NE(GetTempPathW(MAX_PATH + 1, temp), 0u);
        folder = fs::path(temp) / UniqueName(L"pendrel-exe", L"");
        std::error_code error;
        ASSERT_TRUE(fs::create_directory(folder, error)) << error.message();
    }

    void TearDown() override {
        std::error_code error;
        fs::remove_all(folder, error);
        EXPECT_FALSE(error) << error.message();
    }

    fs::path NewFile(const std::wstring& name, const std::string& bytes = "pendrel") {
        const fs::path path = folder / name;
        WriteBytes(path, bytes);
        return path;
    }

    static std::string Sleeper(DWORD milliseconds, const fs::path& idsFile = {}) {
        std::wstring command = L"\"" + (ExeDirectory() / L"sleeper.exe").wstring() + L"\" " +
                               std::to_wstring(milliseconds);
        if (!idsFile.empty()) {
            command += L" \"" + idsFile.wstring() + L"\"";
        }
        return Narrow(command);
    }
};

// --- Opening documents and finding their program ---

TEST_F(FileExeTest, ExecuteFileRelationOfAMissingDocumentSaysItIsNotFound) {
    const struct {
        const char* name;
        fs::path path;
    } cases[] = {
        {"file", folder / L"missing.txt"},
        {"folder", folder / L"no-such-folder" / L"missing.txt"},
        {"japanese", folder / L"見つからない文書.txt"},
        {"longer than any buffer", folder / (std::wstring(700, L'x') + L".txt")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = exe.F_ExecuteFileRelation(Utf8(c.path));
        EXPECT_TRUE(text == kFileNotFound || text == kPathNotFound) << text;
    }
}

TEST_F(FileExeTest, ExecuteFileRelationOfATypeWithoutProgramSaysSo) {
    const fs::path document = NewFile(UniqueName(L"document", L".pendrel-unknown"));
    EXPECT_EQ(exe.F_ExecuteFileRelation(Utf8(document)), kNoAssociation);
}

// Nothing to open is a failure with a text, never a success and never a crash.
TEST_F(FileExeTest, ExecuteFileRelationOfTheEmptyTextGivesAFailureText) {
    EXPECT_NE(exe.F_ExecuteFileRelation(""), "");
}

TEST_F(FileExeTest, ExecuteFileRelationOpensATextDocumentInTheEditor) {
    const TextDocumentAssociation association;
    const std::wstring stem = UniqueName(L"ドキュメント", L"");
    const fs::path document = NewFile(stem + L".txt", "opened by the test");
    ASSERT_EQ(exe.F_ExecuteFileRelation(Utf8(document)), "");
    // The shell does not wait for the editor; its window shows the document's name.
    const HWND editor = WaitForForeignWindow(stem, 15000);
    ASSERT_NE(editor, nullptr) << "no editor window shows " << Utf8(document);
    EXPECT_TRUE(CloseProgramOf(editor));
}

TEST_F(FileExeTest, GetPathWithRelationNamesTheEditorForATextDocumentOnly) {
    const TextDocumentAssociation association;
    const fs::path text = NewFile(L"メモ.txt");
    const std::string editor = exe.F_GetPathWithRelation(Utf8(text));
    ASSERT_FALSE(editor.empty());
    const fs::path editorPath(Widen(editor));
    EXPECT_TRUE(editorPath.is_absolute()) << editor;
    EXPECT_EQ(GetFileAttributesW(editorPath.c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u) << editor;
    EXPECT_EQ(lstrcmpiW(editorPath.filename().c_str(), L"notepad.exe"), 0) << editor;

    const struct {
        const char* name;
        std::string path;
    } nothing[] = {
        {"unknown type", Utf8(NewFile(UniqueName(L"data", L".pendrel-unknown")))},
        {"missing document", Utf8(folder / L"missing.pendrel-unknown")},
        {"empty", ""},
        {"a folder", Utf8(folder)},
        {"longer than the buffer", Utf8(folder / (std::wstring(700, L'x') + L".txt"))},
    };
    for (const auto& c : nothing) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(exe.F_GetPathWithRelation(c.path), "");
    }
}

// Whatever the browser call starts runs in the program's folder, not in the current one: a
// command script hands over its working folder.
TEST_F(FileExeTest, OpenBrowserStartsInTheProgramsFolder) {
    const fs::path report = folder / L"working-folder.txt";
    const fs::path script = NewFile(L"where.cmd", "@cd > \"" + Utf8(report) + "\"\r\n");
    wchar_t previous[MAX_PATH * 2]{};
    GetCurrentDirectoryW(MAX_PATH * 2, previous);
    ASSERT_TRUE(SetCurrentDirectoryW(folder.c_str()));
    const std::string result = exe.F_OpenBrowser(nullptr, Utf8(script));
    SetCurrentDirectoryW(previous);
    ASSERT_EQ(result, "");
    for (const ULONGLONG end = GetTickCount64() + 15000;
         ReadBytes(report).empty() && GetTickCount64() < end;) {
        Sleep(100);
    }
    Sleep(200);  // the line is written whole
    std::string written = ReadBytes(report);
    while (!written.empty() && (written.back() == '\n' || written.back() == '\r')) {
        written.pop_back();
    }
    EXPECT_EQ(lstrcmpiW(Widen(written).c_str(), ExeDirectory().c_str()), 0) << written;
}

// --- Copy and delete through the shell ---

TEST_F(FileExeTest, FileCopyIntoAFolderLeavesACopyThere) {
    const fs::path target = folder / L"コピー先";
    ASSERT_TRUE(fs::create_directory(target));
    const struct {
        const char* name;
        std::wstring file;
    } cases[] = {{"ascii", L"copy.dat"}, {"japanese", L"複写する名前.dat"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path source = NewFile(c.file, "contents of " + std::string(c.name));
        DialogWatcher watcher;
        EXPECT_EQ(exe.F_FileCopy(nullptr, Utf8(source), Utf8(target)), 0);
        EXPECT_EQ(ReadBytes(target / c.file), "contents of " + std::string(c.name));
        EXPECT_TRUE(fs::exists(source));
        EXPECT_TRUE(watcher.Seen().empty());
    }
}

TEST_F(FileExeTest, FileCopyOfNothingCopyableFails) {
    const fs::path target = folder / L"target";
    ASSERT_TRUE(fs::create_directory(target));
    const struct {
        const char* name;
        std::string source;
    } cases[] = {{"missing", Utf8(folder / L"missing.dat")}, {"empty", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DialogWatcher watcher;  // the shell may report the failure in a box of its own
        EXPECT_NE(exe.F_FileCopy(nullptr, c.source, Utf8(target)), 0);
        EXPECT_TRUE(fs::is_empty(target));
    }
}

// One NUL between two names makes a list of two: both go in one operation (the shell asks
// first, and the watcher says yes).
TEST_F(FileExeTest, FileDeleteOfTwoNamesJoinedByOneNulDeletesBoth) {
    const fs::path first = NewFile(L"first.dat");
    const fs::path second = NewFile(L"二番目.dat");
    const fs::path bystander = NewFile(L"third.dat");
    std::string names = Utf8(first);
    names.push_back('\0');
    names += Utf8(second);

    DialogWatcher watcher;
    EXPECT_EQ(exe.F_FileDelete(nullptr, names, 1), "0");
    EXPECT_FALSE(fs::exists(first));
    EXPECT_FALSE(fs::exists(second));
    EXPECT_TRUE(fs::exists(bystander));
    EXPECT_LE(watcher.Seen().size(), 1u) << "one operation, one question";
}

// iFlg 0 keeps the file in the recycle bin, where it can be restored from; any other value
// deletes it for good.
TEST_F(FileExeTest, FileDeleteKeepsAnUndoOnlyForFlagZero) {
    const fs::path trash = RunningUnderWine() ? WineTrashFolder() : fs::path();
    const struct {
        int16_t iFlg;
        bool kept;
    } cases[] = {{0, true}, {1, false}, {-1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.iFlg);
        const std::wstring name = UniqueName(L"削除", L".dat");
        const std::string contents = "deleted with iFlg " + std::to_string(c.iFlg);
        const fs::path file = NewFile(name, contents);
        {
            DialogWatcher watcher;
            EXPECT_EQ(exe.F_FileDelete(nullptr, Utf8(file), c.iFlg), "0");
        }
        EXPECT_FALSE(fs::exists(file));
        EXPECT_EQ(InRecycleBin(name), c.kept);
        if (!trash.empty()) {
            // Wine's recycle bin is the desktop's trash: the file with its contents, and a note
            // of where it came from. Take both out again.
            const fs::path trashed = trash / L"files" / name;
            const fs::path note = trash / L"info" / (name + L".trashinfo");
            EXPECT_EQ(fs::exists(trashed), c.kept) << Utf8(trashed);
            if (c.kept) {
                EXPECT_EQ(ReadBytes(trashed), contents);
                EXPECT_NE(ReadBytes(note).find("Path="), std::string::npos);
            }
            std::error_code ignored;
            fs::remove(trashed, ignored);
            fs::remove(note, ignored);
        }
    }
}

// What cannot be deleted gives the shell's non-zero code; nothing else goes. The empty text
// must not stand for the current folder.
TEST_F(FileExeTest, FileDeleteOfNothingDeletableFailsAndDeletesNothing) {
    const fs::path canary = NewFile(L"canary.dat");
    wchar_t previous[MAX_PATH * 2]{};
    GetCurrentDirectoryW(MAX_PATH * 2, previous);
    ASSERT_TRUE(SetCurrentDirectoryW(folder.c_str()));
    const struct {
        const char* name;
        std::string files;
    } cases[] = {{"missing", Utf8(folder / L"missing.dat")}, {"empty", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DialogWatcher watcher;
        const std::string result = exe.F_FileDelete(nullptr, c.files, 1);
        EXPECT_NE(result, "0");
        EXPECT_FALSE(result.empty());
        EXPECT_EQ(result.find_first_not_of("-0123456789"), std::string::npos) << result;
        EXPECT_TRUE(fs::exists(canary));
    }
    SetCurrentDirectoryW(previous);
}

// --- Shortcuts through the script host's shell object ---

TEST_F(FileExeTest, CreateLnkWritesAShortcutToTheTarget) {
    const struct {
        const char* name;
        std::wstring target;
        std::wstring shortcut;
    } cases[] = {
        {"ascii", L"target.txt", L"link.lnk"},
        {"japanese", L"日本語の目的地.txt", L"日本語のショートカット.lnk"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path target = NewFile(c.target);
        const fs::path shortcut = folder / c.shortcut;
        EXPECT_EQ(exe.F_CreateLNK(Utf8(target), Utf8(shortcut)), "");
        EXPECT_EQ(Utf8(ShortcutTarget(shortcut)), Utf8(target));
    }
}

// Wine's shell object writes TargetPath but cannot read it back yet; where it can, what was
// written comes back.
TEST_F(FileExeTest, GetPathFromLnkReadsBackWhatCreateLnkWrote) {
    {
        const ComApartment apartment;
        AutomationObject shell = AutomationObject::Create(L"Wscript.Shell");
        Variant result;
        shell.Call(L"CreateShortcut", {(folder / L"probe.lnk").wstring()}, &result);
        AutomationObject shortcut = AutomationObject::FromResult(result);
        try {
            shortcut.GetText(L"TargetPath");
        } catch (const AutomationError& error) {
            if (error.Number() == static_cast<int32_t>(E_NOTIMPL)) {
                GTEST_SKIP() << "this Wscript.Shell cannot read TargetPath: " << error.what();
            }
        }
    }
    for (const std::wstring name : {L"round", L"往復"}) {
        SCOPED_TRACE(Utf8(name));
        const fs::path target = NewFile(name + L".txt");
        const fs::path shortcut = folder / (name + L".lnk");
        ASSERT_EQ(exe.F_CreateLNK(Utf8(target), Utf8(shortcut)), "");
        EXPECT_EQ(exe.F_GetPathFromLNK(Utf8(shortcut), 0), Utf8(target));
    }
}

TEST_F(FileExeTest, CreateLnkAtAPathTheShellObjectRejectsReturnsTheErrorText) {
    const fs::path target = NewFile(L"target.txt");
    const struct {
        const char* name;
        fs::path shortcut;
    } cases[] = {
        {"missing folder", folder / L"no-such-folder" / L"link.lnk"},
        {"japanese missing folder", folder / L"無いフォルダ" / L"リンク.lnk"},
        {"a folder", folder},
        {"empty", fs::path()},
        {"longer than any buffer", folder / (std::wstring(700, L'x') + L".lnk")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DialogWatcher watcher;
        EXPECT_TRUE(IsErrorText(exe.F_CreateLNK(Utf8(target), Utf8(c.shortcut))));
        EXPECT_TRUE(watcher.Seen().empty()) << "the error comes back as text only";
    }
    EXPECT_FALSE(fs::exists(folder / L"no-such-folder"));
}

// A file that is no shortcut: bErrDisp -1 shows the error in the program's warning box and
// waits for it; any other value shows nothing. Both give the empty text.
TEST_F(FileExeTest, GetPathFromLnkFailureShowsTheErrorBoxOnlyForMinusOne) {
    const fs::path notAShortcut = NewFile(L"plain.txt");
    const struct {
        int16_t bErrDisp;
        bool box;
    } cases[] = {{-1, true}, {0, false}, {1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bErrDisp);
        DialogWatcher watcher;
        EXPECT_EQ(exe.F_GetPathFromLNK(Utf8(notAShortcut), c.bErrDisp), "");
        const std::vector<SeenDialog> seen = watcher.Seen();
        if (!c.box) {
            EXPECT_TRUE(seen.empty());
            continue;
        }
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(Utf8(seen[0].title), "ペンドレル");
        EXPECT_TRUE(IsErrorText(Utf8(seen[0].text)));
        EXPECT_EQ(seen[0].buttons, std::vector<int>{IDOK});
        EXPECT_TRUE(seen[0].exclamation);
    }
}

// --- Property sheet ---

TEST_F(FileExeTest, ShowPropetyOfAMissingNameSaysItCouldNotShowTheSheet) {
    const struct {
        const char* name;
        std::string file;
    } cases[] = {
        {"ascii", Utf8(folder / L"missing.txt")},
        {"japanese", Utf8(folder / L"存在しない.txt")},
        {"empty", ""},
        {"longer than any buffer", Utf8(folder / (std::wstring(700, L'x') + L".txt"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DialogWatcher watcher;
        EXPECT_EQ(exe.F_ShowPropety(c.file, nullptr), c.file + kNoPropertySheet);
        EXPECT_TRUE(watcher.Seen().empty()) << "the shell was asked to show no error of its own";
    }
}

// --- Starting a program and waiting for it ---

TEST_F(FileExeTest, ShellWaitProcessReturnsZeroOnceTheProgramHasEnded) {
    const struct {
        const char* name;
        DWORD milliseconds;
        std::wstring idsFile;
    } cases[] = {
        {"two seconds", 2000, L"ids.txt"},
        {"at once, japanese argument", 0, L"識別子.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path ids = folder / c.idsFile;
        const auto start = Clock::now();
        EXPECT_EQ(exe.F_ShellWaitProcess(Sleeper(c.milliseconds, ids)), 0);
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        // The program writes the file as its last act: it is there the moment the wait ends.
        EXPECT_TRUE(fs::exists(ids));
        EXPECT_GE(elapsed, static_cast<long long>(c.milliseconds));
        EXPECT_LT(elapsed, static_cast<long long>(c.milliseconds) + 3000);
    }
}

// Nothing of the started program stays open in this process: with no handle left, the
// system forgets the ended process and its thread, and neither can be opened again.
TEST_F(FileExeTest, ShellWaitProcessLeavesNoHandleToTheEndedProgram) {
    const fs::path ids = folder / L"ids.txt";
    ASSERT_EQ(exe.F_ShellWaitProcess(Sleeper(0, ids)), 0);
    unsigned long processId = 0;
    unsigned long threadId = 0;
    ASSERT_EQ(std::sscanf(ReadBytes(ids).c_str(), "%lu %lu", &processId, &threadId), 2);
    // Wine lets go of an ended process a moment after its last handle is closed.
    bool processGone = false;
    for (const ULONGLONG end = GetTickCount64() + 5000; !processGone && GetTickCount64() < end;) {
        const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, processId);
        processGone = process == nullptr;
        if (process) {
            CloseHandle(process);
            Sleep(100);
        }
    }
    EXPECT_TRUE(processGone) << "the process object is still held";
    const HANDLE thread = OpenThread(SYNCHRONIZE, FALSE, threadId);
    EXPECT_EQ(thread, nullptr) << "the thread object is still held";
    if (thread) {
        CloseHandle(thread);
    }
}

TEST_F(FileExeTest, ShellWaitProcessLetsAStartFailureReachTheCaller) {
    const fs::path document = NewFile(L"not-a-program.txt");
    const struct {
        const char* name;
        std::string command;
        int32_t number;  // 0: whatever the system says
    } cases[] = {
        {"missing program", Utf8(folder / L"missing.exe"), ERROR_FILE_NOT_FOUND},
        {"japanese missing program", Utf8(folder / L"無いプログラム.exe"), ERROR_FILE_NOT_FOUND},
        {"empty", "", 0},
        {"a folder", Quoted(folder), 0},
        {"a document", Quoted(document), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            exe.F_ShellWaitProcess(c.command);
            ADD_FAILURE() << "no error";
        } catch (const ProgramStartError& error) {
            EXPECT_NE(error.Number(), 0);
            if (c.number != 0) {
                EXPECT_EQ(error.Number(), c.number);
            }
            EXPECT_EQ(error.what(), SystemErrorDescription(static_cast<DWORD>(error.Number())));
            EXPECT_STRNE(error.what(), "");
        }
    }
}

// --- The automation helper ---

class AutomationTest : public testing::Test {
protected:
    ComApartment apartment;
};

// An object that leaves the exception record to be completed when someone asks.
HRESULT STDAPICALLTYPE FillInLater(EXCEPINFO* exception) {
    exception->scode = E_ACCESSDENIED;
    exception->bstrDescription = SysAllocString(L"later");
    return S_OK;
}

// What Invoke reports becomes the number and description a script would see.
TEST_F(AutomationTest, ErrorsCarryTheScodeAndTheObjectsOwnDescription) {
    struct Case {
        const char* name;
        HRESULT hr;
        SCODE scode;
        const wchar_t* description;
        bool deferred;
        int32_t number;
        std::string text;  // empty: the system's description of the number
    };
    const Case cases[] = {
        {"plain failure", E_NOTIMPL, 0, nullptr, false, static_cast<int32_t>(E_NOTIMPL), ""},
        {"exception", DISP_E_EXCEPTION, E_ACCESSDENIED, L"拒否されました", false,
         static_cast<int32_t>(E_ACCESSDENIED), "拒否されました"},
        {"exception without scode", DISP_E_EXCEPTION, 0, L"why", false,
         static_cast<int32_t>(DISP_E_EXCEPTION), "why"},
        {"exception without description", DISP_E_EXCEPTION, E_ACCESSDENIED, nullptr, false,
         static_cast<int32_t>(E_ACCESSDENIED), ""},
        {"filled in later", DISP_E_EXCEPTION, E_ACCESSDENIED, L"later", true,
         static_cast<int32_t>(E_ACCESSDENIED), "later"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXCEPINFO exception{};
        if (c.deferred) {
            exception.pfnDeferredFillIn = &FillInLater;
        } else {
            exception.scode = c.scode;
            exception.bstrDescription = c.description ? SysAllocString(c.description) : nullptr;
        }
        const AutomationError error = ErrorFromHresult(c.hr, &exception);
        EXPECT_EQ(error.Number(), c.number);
        const std::string expected =
            c.text.empty() ? SystemErrorDescription(static_cast<DWORD>(c.number)) : c.text;
        EXPECT_EQ(error.what(), expected);
        EXPECT_EQ(exception.bstrDescription, nullptr) << "freed and cleared";
    }
}

TEST_F(AutomationTest, UnknownClassesAndMembersAreErrors) {
    try {
        AutomationObject::Create(L"Pendrel.NoSuchClass");
        ADD_FAILURE() << "created";
    } catch (const AutomationError& error) {
        EXPECT_EQ(error.Number(), static_cast<int32_t>(CO_E_CLASSSTRING));
    }
    AutomationObject shell = AutomationObject::Create(L"Wscript.Shell");
    try {
        shell.Call(L"NoSuchMethod", {L"x"});
        ADD_FAILURE() << "called";
    } catch (const AutomationError& error) {
        EXPECT_EQ(error.Number(), static_cast<int32_t>(DISP_E_UNKNOWNNAME));
    }
}

// Arguments reach the object in the order written, in UTF-16, and the result comes back as
// text.
TEST_F(AutomationTest, CallsPassTheirArgumentsInOrderAndReturnTheResult) {
    AutomationObject files = AutomationObject::Create(L"Scripting.FileSystemObject");
    Variant path;
    files.Call(L"BuildPath", {L"C:\\フォルダ", L"名前.txt"}, &path);
    EXPECT_EQ(Utf8(path.ToText()), "C:\\フォルダ\\名前.txt");
}

// The apartment balances only its own initialisation: a thread that had COM keeps it, a
// thread that had none is left without.
TEST(AutomationApartmentTest, LeavesTheThreadsComAsItFoundIt) {
    const struct {
        const char* name;
        bool before;
        DWORD model;
    } cases[] = {
        {"none", false, 0},
        {"single-threaded", true, COINIT_APARTMENTTHREADED},
        {"multithreaded", true, COINIT_MULTITHREADED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HRESULT after = E_FAIL;
        std::thread([&] {
            if (c.before) {
                ASSERT_EQ(CoInitializeEx(nullptr, c.model), S_OK);
            }
            try {
                const ComApartment apartment;
                AutomationObject::Create(L"Wscript.Shell");  // usable inside
            } catch (const AutomationError& error) {
                ADD_FAILURE() << error.Number() << " " << error.what();
            }
            // S_OK: COM was gone, S_FALSE: still there, RPC_E_CHANGED_MODE: there, other model.
            after = CoInitializeEx(nullptr, c.before ? c.model : DWORD{COINIT_MULTITHREADED});
            if (SUCCEEDED(after)) {
                CoUninitialize();
            }
            if (c.before) {
                CoUninitialize();
            }
        }).join();
        EXPECT_EQ(after, c.before ? S_FALSE : S_OK);
    }
}

}  // namespace
}  // namespace pendrel
