// pendrel.exe's terminate handler, in a program of its own: the failure code and what it
// says on stderr.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "win/handles_win.h"

namespace pendrel {
namespace {

struct Ending {
    DWORD code = 0;
    std::string stderrText;
};

// Runs terminate_probe.exe (beside this program) with `how`, its stderr into a pipe.
Ending RunProbe(const std::wstring& how) {
    wchar_t self[MAX_PATH * 4]{};
    GetModuleFileNameW(nullptr, self, MAX_PATH * 4);
    std::wstring probe(self);
    probe = probe.substr(0, probe.find_last_of(L"\\/") + 1) + L"terminate_probe.exe";

    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    EXPECT_TRUE(CreatePipe(&readEnd, &writeEnd, &inherit, 0));
    const UniqueHandle reader(readEnd);
    UniqueHandle writer(writeEnd);
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdError = writeEnd;
    startup.hStdOutput = writeEnd;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    std::wstring commandLine = L"\"" + probe + L"\" " + how;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(probe.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                        CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process)) {
        ADD_FAILURE() << "terminate_probe.exe did not start: " << GetLastError();
        return {};
    }
    const UniqueHandle processHandle(process.hProcess);
    const UniqueHandle thread(process.hThread);
    writer.reset();  // the probe holds the only write end: the pipe ends with it

    Ending ending;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(reader.get(), buffer, sizeof buffer, &got, nullptr) && got > 0) {
        // stderr is a text stream: its line ends come as CR LF.
        for (const char c : std::string_view(buffer, got)) {
            if (c != '\r') {
                ending.stderrText += c;
            }
        }
    }
    EXPECT_EQ(WaitForSingleObject(process.hProcess, 10000), WAIT_OBJECT_0);
    GetExitCodeProcess(process.hProcess, &ending.code);
    return ending;
}

// abort's code, and the runtime's usual words but for the exception's type, which would take
// the demangler; also after set_terminate(nullptr) has put the default handler back.
TEST(TerminateHandler, EndsWithAbortsCodeAndSaysWhyWithoutTheTypesName) {
    const struct {
        const wchar_t* how;
        const char* says;
    } cases[] = {
        {L"exception",
         "terminate called after throwing an exception\n  what():  what the probe threw\n"},
        {L"none", "terminate called without an active exception\n"},
        {L"reset", "terminate called without an active exception\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.how);
        const Ending ending = RunProbe(c.how);
        EXPECT_EQ(ending.code, 3u);
        EXPECT_EQ(ending.stderrText.substr(0, std::string(c.says).size()), c.says)
            << ending.stderrText;
    }
}

}  // namespace
}  // namespace pendrel
