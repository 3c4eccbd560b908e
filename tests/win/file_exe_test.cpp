// clsFileExe on what only Windows shows: the folder a program started through the shell
// runs in and the handles a wait leaves behind; and the late-bound automation helper
// underneath the shortcut operations. The rest of its contract runs in
// file_contract_test.cpp.
#include "win/file_exe_win.h"

#include <windows.h>

#include <objbase.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include "win/automation_win.h"
#include "win/system_error_win.h"
#include "win/text_win.h"

namespace pendrel {
namespace {

namespace fs = std::filesystem;

std::string Utf8(const fs::path& path) {
    return Narrow(path.wstring());
}

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

fs::path ExeDirectory() {
    wchar_t path[MAX_PATH * 4]{};
    GetModuleFileNameW(nullptr, path, MAX_PATH * 4);
    return fs::path(path).parent_path();
}

// A name no earlier run left behind.
std::wstring UniqueName(std::wstring_view stem) {
    static unsigned counter = 0;
    return std::wstring(stem) + L"-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
           std::to_wstring(GetTickCount64()) + L"-" + std::to_wstring(++counter);
}

class FileExeTest : public testing::Test {
protected:
    Win32FileExe exe;
    fs::path folder;

    // A new folder under the user's temporary folder for every test.
    void SetUp() override {
        wchar_t temp[MAX_PATH + 1]{};
        ASSERT_NE(GetTempPathW(MAX_PATH + 1, temp), 0u);
        folder = fs::path(temp) / UniqueName(L"pendrel-exe");
        std::error_code error;
        ASSERT_TRUE(fs::create_directory(folder, error)) << error.message();
    }

    void TearDown() override {
        std::error_code error;
        fs::remove_all(folder, error);
        EXPECT_FALSE(error) << error.message();
    }

    fs::path NewFile(const std::wstring& name, const std::string& bytes) {
        const fs::path path = folder / name;
        std::ofstream out(path, std::ios::binary);
        out << bytes;
        EXPECT_TRUE(out.good()) << Utf8(path);
        return path;
    }

    static std::string Sleeper(DWORD milliseconds, const fs::path& idsFile) {
        return Narrow(L"\"" + (ExeDirectory() / L"sleeper.exe").wstring() + L"\" " +
                      std::to_wstring(milliseconds) + L" \"" + idsFile.wstring() + L"\"");
    }
};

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
