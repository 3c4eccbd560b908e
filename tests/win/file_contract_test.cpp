// The file utilities' contract (tests/common) against the Win32 classes under Wine: the real
// file system, shell, Windows Script Host and processes, in a private folder per test.
#include <windows.h>

#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dialog_watcher.h"
#include "file_utility_case_runner.h"
#include "temp_folder.h"
#include "win/automation_win.h"
#include "win/file_exe_win.h"
#include "win/file_win.h"
#include "win/system_error_win.h"
#include "win/text_win.h"

namespace pendrel {
namespace {

namespace fs = std::filesystem;
using file_cases::Answer;

fs::path ExeDirectory() {
    wchar_t path[MAX_PATH * 4]{};
    GetModuleFileNameW(nullptr, path, MAX_PATH * 4);
    return fs::path(path).parent_path();
}

// Each missing folder on the way, with the W call itself, which takes paths past MAX_PATH.
bool MakeFolders(const std::wstring& path) {
    if (path.empty()) {
        return false;
    }
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    }
    const size_t separator = path.find_last_of(L'\\');
    if (separator != std::wstring::npos && separator > 2 &&
        !MakeFolders(path.substr(0, separator))) {
        return false;
    }
    return CreateDirectoryW(path.c_str(), nullptr) != 0;
}

std::wstring ParentOf(const std::wstring& path) {
    const size_t separator = path.find_last_of(L'\\');
    return separator == std::wstring::npos ? std::wstring() : path.substr(0, separator);
}

// The window search of the shell's programs: visible top-level windows of other processes.
struct WindowSearch {
    const std::wstring& title;
    bool whole;  // the whole title, else a part of it
    std::vector<HWND> found;
};

BOOL CALLBACK CollectForeignWindow(HWND window, LPARAM target) {
    auto& search = *reinterpret_cast<WindowSearch*>(target);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    wchar_t title[512]{};
    GetWindowTextW(window, title, 512);
    const std::wstring_view text(title);
    if (process != GetCurrentProcessId() && IsWindowVisible(window) &&
        (search.whole ? text == search.title : text.find(search.title) != text.npos)) {
        search.found.push_back(window);
    }
    return TRUE;
}

std::vector<HWND> ForeignWindows(const std::wstring& title, bool whole, DWORD milliseconds) {
    const ULONGLONG end = GetTickCount64() + milliseconds;
    for (;;) {
        WindowSearch search{title, whole, {}};
        EnumWindows(&CollectForeignWindow, reinterpret_cast<LPARAM>(&search));
        if (!search.found.empty() || GetTickCount64() > end) {
            return search.found;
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
    return ended && !IsWindow(window);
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

using WineToDos = wchar_t*(CDECL*)(const char*);

WineToDos WineDosFileName() {
    return reinterpret_cast<WineToDos>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name")));
}

// A Unix path as this Windows sees it.
std::wstring DosFileName(const std::string& unixPath) {
    const WineToDos toDos = WineDosFileName();
    wchar_t* dos = toDos ? toDos(unixPath.c_str()) : nullptr;
    if (!dos) {
        return {};
    }
    std::wstring name = dos;
    HeapFree(GetProcessHeap(), 0, dos);
    return name;
}

// Wine keeps its recycle bin in the desktop's trash folder (the freedesktop.org layout).
fs::path WineTrashFolder() {
    if (const char* dataHome = std::getenv("XDG_DATA_HOME"); dataHome && *dataHome) {
        const std::wstring folder = DosFileName(dataHome);
        return folder.empty() ? fs::path() : fs::path(folder) / L"Trash";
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

// A trash note's path: %XX stands for the byte XX.
std::string PercentDecoded(std::string_view text) {
    std::string decoded;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            decoded +=
                static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}

std::optional<std::string> ReadWholeFile(const std::wstring& path) {
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    std::string bytes;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        bytes.append(buffer, got);
    }
    CloseHandle(file);
    return bytes;
}

// Text documents belong to the system's editor on Windows; a fresh Wine prefix has the
// editor's class ("txtfile") but may lack the ".txt" key pointing to it. For the test's
// lifetime the classes get the missing link; a system that has one is left as it is.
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

class Win32BoxWatch final : public file_cases::BoxWatch {
public:
    explicit Win32BoxWatch(const std::vector<Answer>& answers) : m_watcher(Ids(answers)) {}

    std::vector<file_cases::SeenBox> Seen() override {
        std::vector<file_cases::SeenBox> boxes;
        for (const SeenDialog& dialog : m_watcher.Seen()) {
            file_cases::SeenBox box;
            box.title = Narrow(dialog.title);
            // A message box's text keeps its CR LF; lines are joined by LF alone here.
            const std::string text = Narrow(dialog.text);
            for (size_t i = 0; i < text.size(); ++i) {
                if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
                    box.text += text[i];
                }
            }
            for (const auto& [id, answer] : kButtons) {
                for (const int button : dialog.buttons) {
                    if (button == id) {
                        box.buttons.push_back(answer);
                    }
                }
            }
            for (const int button : dialog.buttons) {
                if (button != IDOK && button != IDYES && button != IDNO && button != IDCANCEL) {
                    box.buttons.push_back(Answer::kOther);
                }
            }
            box.warning = dialog.exclamation;
            boxes.push_back(std::move(box));
        }
        return boxes;
    }

private:
    static constexpr std::pair<int, Answer> kButtons[] = {{IDOK, Answer::kOk},
                                                          {IDYES, Answer::kYes},
                                                          {IDNO, Answer::kNo},
                                                          {IDCANCEL, Answer::kCancel}};

    static std::vector<int> Ids(const std::vector<Answer>& answers) {
        std::vector<int> ids;
        for (const Answer answer : answers) {
            for (const auto& [id, named] : kButtons) {
                if (named == answer) {
                    ids.push_back(id);
                }
            }
        }
        return ids;
    }

    DialogWatcher m_watcher;
};

class Win32FileFixture final : public file_cases::FileFixture {
public:
    file_cases::Platform Side() const override { return file_cases::Platform::kWin32; }
    clsFile& File() override { return m_file; }
    clsFileExe& Exe() override { return m_exe; }

    std::string Folder() const override { return Narrow(m_folder.Path().native()); }
    char Separator() const override { return '\\'; }
    std::string UniqueTag() override {
        static unsigned counter = 0;
        return std::to_string(GetCurrentProcessId()) + "-" + std::to_string(GetTickCount64()) +
               "-" + std::to_string(++counter);
    }

    bool MakeFile(const std::string& path, std::string_view bytes) override {
        const std::wstring name = Widen(path);
        if (!MakeFolders(ParentOf(name))) {
            return false;
        }
        const HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            return false;
        }
        DWORD written = 0;
        const bool whole =
            bytes.empty() ||
            (WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
             written == bytes.size());
        CloseHandle(file);
        return whole;
    }
    bool MakeHiddenReadOnlyFile(const std::string& path) override {
        constexpr DWORD kAttributes =
            FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
        const std::wstring name = Widen(path);
        // The attributes really are there, so that -1 is not for a plain file.
        return MakeFile(path, "hidden") && SetFileAttributesW(name.c_str(), kAttributes) &&
               (GetFileAttributesW(name.c_str()) &
                (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN)) ==
                   (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
    }
    bool MakeFolder(const std::string& path) override { return MakeFolders(Widen(path)); }
    bool MakeLink(const std::string& target, const std::string& path) override {
        const ComApartment apartment;
        IShellLinkW* link = nullptr;
        if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                    reinterpret_cast<void**>(&link)))) {
            return false;
        }
        IPersistFile* file = nullptr;
        const bool saved =
            SUCCEEDED(link->SetPath(Widen(target).c_str())) &&
            SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
            SUCCEEDED(file->Save(Widen(path).c_str(), TRUE));
        if (file) {
            file->Release();
        }
        link->Release();
        return saved;
    }
    std::string LinkSuffix() const override { return ".lnk"; }

    std::optional<std::string> ReadFile(const std::string& path) override {
        return ReadWholeFile(Widen(path));
    }
    bool Exists(const std::string& path) override {
        return GetFileAttributesW(Widen(path).c_str()) != INVALID_FILE_ATTRIBUTES;
    }
    // Resolved as the shell resolves it: through the item list the shortcut stores. (Wine
    // also stores the path in the ANSI code page, which loses Japanese names.)
    std::string LinkTarget(const std::string& path) override {
        const ComApartment apartment;
        IShellLinkW* link = nullptr;
        if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                    reinterpret_cast<void**>(&link)))) {
            return "(no link object)";
        }
        std::string target = "(not readable)";
        IPersistFile* file = nullptr;
        PIDLIST_ABSOLUTE item = nullptr;
        wchar_t resolved[MAX_PATH]{};
        if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
            SUCCEEDED(file->Load(Widen(path).c_str(), STGM_READ)) &&
            SUCCEEDED(link->GetIDList(&item)) && item && SHGetPathFromIDListW(item, resolved)) {
            target = Narrow(resolved);
        }
        CoTaskMemFree(item);
        if (file) {
            file->Release();
        }
        link->Release();
        return target;
    }
    // Wine's shell object writes TargetPath but cannot read it back yet.
    bool ReadsLinkTargets() override {
        const ComApartment apartment;
        try {
            AutomationObject shell = AutomationObject::Create(L"Wscript.Shell");
            Variant result;
            shell.Call(L"CreateShortcut", {(m_folder.Path() / L"probe.lnk").wstring()}, &result);
            AutomationObject shortcut = AutomationObject::FromResult(result);
            shortcut.GetText(L"TargetPath");
        } catch (const AutomationError& error) {
            return error.Number() != static_cast<int32_t>(E_NOTIMPL);
        }
        return true;
    }
    // Listed in the shell's recycle bin, and Wine's trash folder holds the file with its
    // contents and a note of where it came from. Both are taken out again.
    std::optional<file_cases::TrashedItem> TakeFromTrash(const std::string& path) override {
        const std::wstring name = fs::path(Widen(path)).filename().wstring();
        bool listed = false;
        for (const std::wstring& entry : RecycleBinNames()) {
            listed = listed || entry == name;
        }
        const fs::path trash = WineTrashFolder();
        const fs::path trashed = trash / L"files" / name;
        const fs::path note = trash / L"info" / (name + L".trashinfo");
        const std::optional<std::string> bytes = ReadWholeFile(trashed.wstring());
        const std::string info = ReadWholeFile(note.wstring()).value_or("");
        std::error_code ignored;
        fs::remove(trashed, ignored);
        fs::remove(note, ignored);
        if (!listed && !bytes) {
            return std::nullopt;
        }
        file_cases::TrashedItem item;
        // The shell's list and Wine's folder must agree; where they do not, say so.
        item.bytes = listed && bytes
                         ? *bytes
                         : std::string("listed by the shell: ") + (listed ? "yes" : "no") +
                               ", in Wine's trash folder: " + (bytes ? "yes" : "no");
        if (const size_t from = info.find("\nPath="); from != std::string::npos) {
            const size_t end = info.find('\n', from + 1);
            item.from = Narrow(DosFileName(PercentDecoded(info.substr(from + 6, end - from - 6))));
        }
        return item;
    }

    std::optional<DiskCounts> SystemDiskCounts(const std::string& path) override {
        ULARGE_INTEGER freeToCaller{};
        ULARGE_INTEGER total{};
        ULARGE_INTEGER totalFree{};
        if (!GetDiskFreeSpaceExW(Widen(path).c_str(), &freeToCaller, &total, &totalFree)) {
            return std::nullopt;
        }
        return DiskCounts{freeToCaller.QuadPart, total.QuadPart, totalFree.QuadPart};
    }
    std::string RootOf(const std::string& path) override {
        return Narrow(fs::path(Widen(path)).root_path().native());
    }

    std::string ProgramForTextDocuments() override {
        wchar_t system[MAX_PATH]{};
        GetSystemDirectoryW(system, MAX_PATH);
        return Narrow(system) + "\\notepad.exe";
    }
    // The shell does not wait for the editor; its window shows the document's name.
    bool WaitUntilOpened(const std::string& path) override {
        const std::vector<HWND> editors =
            ForeignWindows(fs::path(Widen(path)).stem().wstring(), false, 15000);
        return editors.size() == 1 && CloseProgramOf(editors.front());
    }
    // Wine's shell knows no "find" verb for folders and does what it does by default with
    // one: it opens its Explorer window on the folder, titled with the folder's name.
    bool WaitUntilFolderShown(const std::string& path) override {
        const std::vector<HWND> windows =
            ForeignWindows(fs::path(Widen(path)).filename().wstring(), true, 10000);
        return windows.size() == 1 && CloseProgramOf(windows.front());
    }
    // A type without a program of its own finds none here.
    void SetFallbackOpenerPresent(bool) override {}

    std::unique_ptr<file_cases::BoxWatch> WatchBoxes(std::vector<Answer> answers) override {
        return std::make_unique<Win32BoxWatch>(answers);
    }

    std::string SleeperCommand(int milliseconds, const std::string& marker) override {
        return Narrow(L"\"" + (ExeDirectory() / L"sleeper.exe").wstring() + L"\" ") +
               std::to_string(milliseconds) + " \"" + marker + "\"";
    }
    std::string ErrorDescription(int32_t number) override {
        return SystemErrorDescription(static_cast<DWORD>(number));
    }

private:
    Win32File m_file;
    Win32FileExe m_exe;
    TempFolder m_folder{L"pendrel-contract"};
    TextDocumentAssociation m_association;
};

}  // namespace

namespace file_cases {
INSTANTIATE_TYPED_TEST_SUITE_P(Win32FileContract, FileUtilityContract, Win32FileFixture);
}  // namespace file_cases

}  // namespace pendrel
