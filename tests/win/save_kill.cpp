// Kills the real program while it saves a large settings file, many times, and tells what
// each kill left: the old file, the new one, or anything else (a cut or mixed file).
//
//   save_kill <pendrel.exe> <kills>
//
// The program is copied into a folder of its own, where it keeps its Pendrel.ini. One run
// without a kill gives the expected new file and when, after WM_CLOSE, the save starts (the
// file or a copy of it first changes) and the program has ended; the kills then land at
// delays spread evenly from a little before that start to that end. Before the kills, the program
// is also closed once with a folder where its file should be: it must still end with code 0 and
// leave the folder as it was. Exit code 0 when every file was the old or the new one, with
// the foreign section intact, and the folder case held; a kill inside Wine's replace, which
// leaves the new file under the copy's name only, is counted apart and does not fail.
#include <windows.h>

#include <shellapi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr wchar_t kClassName[] = L"PendrelMainWindow";
constexpr UINT kKilledCode = 99;

std::string ForeignSection() {
    std::string bytes = "[Foreign]\r\n";
    for (int i = 0; bytes.size() < 1300 * 1024; ++i) {
        bytes += "entry" + std::to_string(i) + "=a value another program keeps here\r\n";
    }
    return bytes;
}

// No value is an item of its list: every list is left unselected and saved as -1, so each of
// the four writes changes the file.
std::string OldFile(const std::string& foreign) {
    return "[Option]\r\nMOVE_1=7\r\nMOVE_2=9\r\nBUTTON_1=9\r\nBUTTON_2=7\r\n" + foreign;
}

bool WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    return out.good();
}

std::optional<std::string> ReadBytes(const fs::path& path) {
    std::error_code error;
    if (!fs::is_regular_file(path, error)) {
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct FindData {
    DWORD process;
    HWND window;
};

BOOL CALLBACK FindMainWindow(HWND window, LPARAM param) {
    auto* data = reinterpret_cast<FindData*>(param);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    wchar_t name[64]{};
    if (process == data->process && GetClassNameW(window, name, 64) &&
        std::wcscmp(name, kClassName) == 0) {
        data->window = window;
        return FALSE;
    }
    return TRUE;
}

// A started program, up to the moment its main window is there.
class Program {
public:
    explicit Program(const fs::path& exe) {
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        std::wstring command = L"\"" + exe.wstring() + L"\"";
        m_started = CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                   exe.parent_path().c_str(), &startup, &m_info);
        if (!m_started) {
            return;
        }
        WaitForInputIdle(m_info.hProcess, 20000);
        const auto deadline = Clock::now() + std::chrono::seconds(20);
        FindData data{m_info.dwProcessId, nullptr};
        while (!data.window && Clock::now() < deadline) {
            EnumWindows(FindMainWindow, reinterpret_cast<LPARAM>(&data));
            if (!data.window) {
                Sleep(10);
            }
        }
        m_window = data.window;
    }
    ~Program() {
        if (m_started) {
            if (WaitForSingleObject(m_info.hProcess, 0) == WAIT_TIMEOUT) {
                TerminateProcess(m_info.hProcess, kKilledCode);
                WaitForSingleObject(m_info.hProcess, 20000);
            }
            CloseHandle(m_info.hThread);
            CloseHandle(m_info.hProcess);
        }
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    bool Ready() const { return m_started && m_window; }
    void Close() const { PostMessageW(m_window, WM_CLOSE, 0, 0); }
    // The exit code, or nothing when it is still running after `wait`.
    std::optional<DWORD> Wait(DWORD milliseconds) const {
        if (WaitForSingleObject(m_info.hProcess, milliseconds) != WAIT_OBJECT_0) {
            return std::nullopt;
        }
        DWORD code = 0;
        GetExitCodeProcess(m_info.hProcess, &code);
        return code;
    }
    // True when the kill found it still running.
    bool Kill() const {
        const bool running = TerminateProcess(m_info.hProcess, kKilledCode) != 0;
        WaitForSingleObject(m_info.hProcess, 20000);
        DWORD code = 0;
        GetExitCodeProcess(m_info.hProcess, &code);
        return running && code == kKilledCode;
    }

private:
    PROCESS_INFORMATION m_info{};
    bool m_started = false;
    HWND m_window = nullptr;
};

// What tells that a file was rewritten: its size and last write time.
struct FileStamp {
    bool exists = false;
    ULONGLONG size = 0;
    ULONGLONG written = 0;
    bool operator==(const FileStamp&) const = default;
};

FileStamp Stamp(const fs::path& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) {
        return {};
    }
    return {true, (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow,
            (static_cast<ULONGLONG>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                data.ftLastWriteTime.dwLowDateTime};
}

bool HasCopy(const fs::path& folder) {
    WIN32_FIND_DATAW found{};
    HANDLE find = FindFirstFileW((folder / L".Pendrel.ini.*.tmp").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) {
        return false;
    }
    FindClose(find);
    return true;
}

// Our copies beside the file: what a killed save leaves behind. Removed after counting, so
// that each run starts from the same folder.
struct Copies {
    int count = 0;
    bool holdsNewFile = false;
};

Copies RemoveCopies(const fs::path& folder, const std::string& newFile) {
    Copies copies;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        const std::wstring name = entry.path().filename().wstring();
        if (name.starts_with(L".Pendrel.ini.") && name.ends_with(L".tmp")) {
            ++copies.count;
            copies.holdsNewFile = copies.holdsNewFile || ReadBytes(entry.path()) == newFile;
            fs::remove(entry.path());
        }
    }
    return copies;
}

std::vector<std::wstring> Names(const fs::path& folder) {
    std::vector<std::wstring> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().wstring());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The program closed normally with a folder where its file should be.
bool FolderInTheWay(const fs::path& folder, const fs::path& exe) {
    const fs::path ini = folder / "Pendrel.ini";
    fs::create_directory(ini);
    WriteBytes(ini / "inside.txt", "untouched");
    std::optional<DWORD> code;
    {
        Program program(exe);
        if (!program.Ready()) {
            std::printf("folder in the way: the program did not start\n");
            return false;
        }
        program.Close();
        code = program.Wait(20000);
    }
    const bool untouched = fs::is_directory(ini) && ReadBytes(ini / "inside.txt") == "untouched" &&
                           Names(ini) == std::vector<std::wstring>{L"inside.txt"};
    const bool noCopy = Names(folder) == std::vector<std::wstring>{L"Pendrel.ini", L"pendrel.exe"};
    std::printf("folder in the way: exit code %ld, folder untouched: %s, nothing else left: %s\n",
                code ? static_cast<long>(*code) : -1L, untouched ? "yes" : "no",
                noCopy ? "yes" : "no");
    fs::remove_all(ini);
    return code == 0u && untouched && noCopy;
}

}  // namespace

int main() {
    int argc = 0;
    // The arguments as UTF-16: the paths may hold characters of any script.
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc != 3) {
        std::fprintf(stderr, "usage: save_kill <pendrel.exe> <kills>\n");
        return 2;
    }
    const int kills = std::max(1, _wtoi(argv[2]));
    wchar_t temp[MAX_PATH + 1]{};
    GetTempPathW(MAX_PATH + 1, temp);
    const fs::path folder =
        fs::path(temp) / (L"pendrel-kill-" + std::to_wstring(GetCurrentProcessId()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path exe = folder / "pendrel.exe";
    if (!CopyFileW(argv[1], exe.c_str(), FALSE)) {
        std::fprintf(stderr, "cannot copy %ls\n", argv[1]);
        return 2;
    }
    const fs::path ini = folder / "Pendrel.ini";

    bool ok = FolderInTheWay(folder, exe);

    // The expected new file and the time the save takes, from runs without a kill.
    const std::string foreign = ForeignSection();
    const std::string old = OldFile(foreign);
    std::optional<std::string> expected;
    Clock::duration saveStarts = Clock::duration::max();
    Clock::duration ended{};
    for (int run = 0; run < 3; ++run) {
        WriteBytes(ini, old);
        const FileStamp before = Stamp(ini);
        Program program(exe);
        if (!program.Ready()) {
            std::printf("the program did not start\n");
            return 1;
        }
        const auto start = Clock::now();
        program.Close();
        std::optional<Clock::duration> changed;
        std::optional<DWORD> code;
        while (!(code = program.Wait(0))) {
            if (!changed && (Stamp(ini) != before || HasCopy(folder))) {
                changed = Clock::now() - start;
            }
            if (Clock::now() - start > std::chrono::seconds(30)) {
                break;
            }
        }
        ended = std::max(ended, Clock::now() - start);
        saveStarts = std::min(saveStarts, changed.value_or(Clock::duration::zero()));
        const std::optional<std::string> saved = ReadBytes(ini);
        if (code != 0u || !saved || *saved == old || saved->find(foreign) == std::string::npos ||
            (expected && *saved != *expected)) {
            std::printf("a normal close did not save as expected (run %d)\n", run);
            return 1;
        }
        expected = saved;
    }
    RemoveCopies(folder, *expected);
    // From a little before the earliest start seen, in case a run starts sooner.
    const Clock::duration first = saveStarts * 3 / 4;
    const Clock::duration span = ended - first;
    const auto ms = [](Clock::duration d) {
        return std::chrono::duration<double, std::milli>(d).count();
    };
    std::printf(
        "old file %zu bytes, new file %zu bytes; after WM_CLOSE the save starts at %.0f ms, "
        "the program has ended by %.0f ms\n",
        old.size(), expected->size(), ms(saveStarts), ms(ended));

    int landed = 0, oldFiles = 0, newFiles = 0, betweenNames = 0, others = 0, copiesLeft = 0;
    for (int i = 0; i < kills; ++i) {
        WriteBytes(ini, old);
        Program program(exe);
        if (!program.Ready()) {
            std::printf("kill %d: the program did not start\n", i);
            return 1;
        }
        const auto delay = first + span * (2 * i + 1) / (2 * kills);
        const auto start = Clock::now();
        program.Close();
        while (Clock::now() - start < delay) {
            std::this_thread::yield();
        }
        if (program.Kill()) {
            ++landed;
        }
        const std::optional<std::string> left = ReadBytes(ini);
        const Copies copies = RemoveCopies(folder, *expected);
        copiesLeft += copies.count;
        if (left == old) {
            ++oldFiles;
        } else if (left == expected) {
            ++newFiles;
        } else if (!left && copies.holdsNewFile) {
            // Wine's ReplaceFileW moves the old file away, deletes it, then moves the copy
            // in: killed in between, the whole new file is there under the copy's name only.
            ++betweenNames;
            std::printf("kill %d at %.0f ms: no file, the new one under the copy's name\n", i,
                        ms(delay));
        } else {
            ++others;
            std::printf("kill %d at %.0f ms: %s (%zu bytes)\n", i, ms(delay),
                        left ? "a file that is neither" : "no file", left ? left->size() : 0);
        }
    }
    std::printf(
        "kills: %d (%d while the program ran), old file: %d, new file: %d, "
        "new file under the copy's name only: %d, neither: %d, copies left behind: %d\n",
        kills, landed, oldFiles, newFiles, betweenNames, others, copiesLeft);
    fs::remove_all(folder);
    return ok && others == 0 ? 0 : 1;
}
