// One save of the settings file (BeginWrites .. EndWrites) against the system's profile
// functions: the same bytes as writing the file directly, and on any failure the old file
// exactly as it was with no copy left beside it.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/ini.h"
#include "core/settings_file.h"
#include "temp_folder.h"
#include "win/handles_win.h"
#include "win/profile_win.h"
#include "win/text_win.h"

namespace pendrel {
namespace {

namespace fs = std::filesystem;

struct Value {
    const char* key;
    const char* value;
};
constexpr Value kSaved[] = {
    {"MOVE_1", "-1"}, {"MOVE_2", "4"}, {"BUTTON_1", "3"}, {"BUTTON_2", "0"}};

// The profile functions take UTF-8 names.
std::string Utf8(const fs::path& path) {
    return Narrow(path.native());
}

// About the size of the file a killed save once left at 62 bytes: the program's section,
// then one of another program's.
std::string LargeFile() {
    std::string bytes = "[Option]\r\nMOVE_1=1\r\nMOVE_2=3\r\n[Foreign]\r\n";
    for (int i = 0; bytes.size() < 1300 * 1024; ++i) {
        bytes += "entry" + std::to_string(i) + "=a value another program keeps here\r\n";
    }
    return bytes;
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    ASSERT_TRUE(out.good()) << path;
}

std::optional<std::string> ReadBytes(const fs::path& path) {
    std::error_code error;
    if (!fs::is_regular_file(path, error)) {
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Everything under a folder: each name with its kind, read-only mark and bytes.
std::map<std::wstring, std::string> Snapshot(const fs::path& folder) {
    std::map<std::wstring, std::string> entries;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        const std::wstring name = fs::relative(entry.path(), folder).wstring();
        if (entry.is_directory()) {
            entries[name] = "<folder>";
            continue;
        }
        const DWORD attributes = GetFileAttributesW(entry.path().c_str());
        entries[name] = ((attributes & FILE_ATTRIBUTE_READONLY) ? "<read-only> " : "") +
                        ReadBytes(entry.path()).value_or("<unreadable>");
    }
    return entries;
}

std::vector<std::wstring> Names(const fs::path& folder) {
    std::vector<std::wstring> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().wstring());
    }
    return names;
}

class ProfileSaveTest : public testing::Test {
protected:
    Win32Profile profile;
    // A new folder for every test, so that no file (and none of the profile functions'
    // cached copies of one) carries over.
    TempFolder temp{L"pendrel-save"};
    const fs::path folder = temp.Path();

    void SetUp() override { ASSERT_FALSE(folder.empty()); }

    // The four values written as the form writes them; the result of each write and of the
    // save as a whole.
    struct SaveResult {
        std::vector<int32_t> writes;
        bool saved = false;
    };
    SaveResult Save(const fs::path& ini) {
        SaveResult result;
        profile.BeginWrites(Utf8(ini));
        for (const Value& v : kSaved) {
            result.writes.push_back(F_WriteIni(profile, kIniSection, v.key, v.value, Utf8(ini)));
        }
        result.saved = profile.EndWrites();
        return result;
    }
};

// Whatever the old file holds, a save leaves the bytes that four direct writes leave.
TEST_F(ProfileSaveTest, LeavesTheSameBytesAsDirectWrites) {
    const struct {
        const char* name;
        std::optional<std::string> before;
    } fixtures[] = {
        {"no file yet", std::nullopt},
        {"an empty file", ""},
        {"the program's own file",
         "[Option]\r\nMOVE_1=0\r\nMOVE_2=2\r\nBUTTON_1=0\r\nBUTTON_2=0\r\n"},
        {"foreign sections around ours, comments",
         "; notes\r\n[Before]\r\nname=kept\r\n\r\n[Option]\r\nMOVE_2=1\r\nUSER=mine\r\n"
         "[After]\r\nx=1\r\n"},
        {"LF line ends, no last line end", "[Other]\nkey=value\n[option]\nmove_1=2"},
        {"a large file with a foreign section", LargeFile()},
    };
    for (const auto& fixture : fixtures) {
        SCOPED_TRACE(fixture.name);
        const fs::path direct = folder / "direct";
        const fs::path saved = folder / "saved";
        fs::remove_all(direct);
        fs::remove_all(saved);
        ASSERT_TRUE(fs::create_directory(direct));
        ASSERT_TRUE(fs::create_directory(saved));
        if (fixture.before) {
            WriteBytes(direct / "Pendrel.ini", *fixture.before);
            WriteBytes(saved / "Pendrel.ini", *fixture.before);
        }
        for (const Value& v : kSaved) {
            ASSERT_NE(
                F_WriteIni(profile, kIniSection, v.key, v.value, Utf8(direct / "Pendrel.ini")), 0);
        }

        const SaveResult result = Save(saved / "Pendrel.ini");
        EXPECT_EQ(result.writes, (std::vector<int32_t>(4, 1)));
        EXPECT_TRUE(result.saved);
        const std::optional<std::string> expected = ReadBytes(direct / "Pendrel.ini");
        ASSERT_TRUE(expected);
        const std::optional<std::string> actual = ReadBytes(saved / "Pendrel.ini");
        ASSERT_TRUE(actual);
        EXPECT_EQ(actual->size(), expected->size());
        EXPECT_TRUE(*actual == *expected) << "the bytes differ";
        EXPECT_EQ(Names(saved), std::vector<std::wstring>{L"Pendrel.ini"}) << "a copy was left";
        for (const Value& v : kSaved) {
            EXPECT_EQ(F_ReadIni(profile, kIniSection, v.key, "x", Utf8(saved / "Pendrel.ini")),
                      v.value);
        }
    }
}

// Until the save ends the file holds the old values; then all four at once.
TEST_F(ProfileSaveTest, TheFileChangesOnlyWhenTheSaveEnds) {
    const fs::path ini = folder / "Pendrel.ini";
    const std::string before = "[Option]\r\nMOVE_1=1\r\nMOVE_2=3\r\nBUTTON_1=2\r\nBUTTON_2=1\r\n";
    WriteBytes(ini, before);
    profile.BeginWrites(Utf8(ini));
    for (const Value& v : kSaved) {
        ASSERT_NE(F_WriteIni(profile, kIniSection, v.key, v.value, Utf8(ini)), 0);
        EXPECT_EQ(ReadBytes(ini), before) << v.key;
    }
    EXPECT_EQ(Names(folder).size(), 2u) << "the copy being written sits beside the file";
    ASSERT_TRUE(profile.EndWrites());
    EXPECT_EQ(ReadBytes(ini), "[Option]\r\nMOVE_1=-1\r\nMOVE_2=4\r\nBUTTON_1=3\r\nBUTTON_2=0\r\n");
    EXPECT_EQ(Names(folder), std::vector<std::wstring>{L"Pendrel.ini"});
}

// A save that cannot land leaves everything as it was: the file or folder at the path, its
// bytes and read-only mark, and no copy of ours beside it.
TEST_F(ProfileSaveTest, AFailedSaveLeavesTheOldFileAndNoCopy) {
    const fs::path ini = folder / "Pendrel.ini";
    const std::string before = "[Option]\r\nMOVE_1=1\r\n[Foreign]\r\nkept=yes\r\n";
    const struct {
        const char* name;
        // Makes the failure; what it returns stays held until the save has ended.
        std::function<UniqueHandle()> prepare;
        fs::path ini;
    } cases[] = {
        {"the path is a folder",
         [&] {
             fs::create_directory(ini);
             WriteBytes(ini / "inside.txt", "untouched");
             return UniqueHandle();
         },
         ini},
        {"the file is read-only",
         [&] {
             WriteBytes(ini, before);
             SetFileAttributesW(ini.c_str(), FILE_ATTRIBUTE_READONLY);
             return UniqueHandle();
         },
         ini},
        {"the folder is missing", [] { return UniqueHandle(); }, folder / "gone" / "Pendrel.ini"},
        {"another program holds the file open and will not share its removal",
         [&] {
             WriteBytes(ini, before);
             HANDLE held = CreateFileW(ini.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
             EXPECT_NE(held, INVALID_HANDLE_VALUE);
             return UniqueHandle(held == INVALID_HANDLE_VALUE ? nullptr : held);
         },
         ini},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
            SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
        }
        fs::remove_all(ini);
        UniqueHandle held = c.prepare();
        const std::map<std::wstring, std::string> snapshot = Snapshot(folder);

        const SaveResult result = Save(c.ini);
        held.reset();
        EXPECT_FALSE(result.saved);
        const std::map<std::wstring, std::string> after = Snapshot(folder);
        EXPECT_TRUE(after == snapshot) << "the folder changed";
        for (const auto& [name, bytes] : after) {
            const auto it = snapshot.find(name);
            if (it == snapshot.end() || it->second != bytes) {
                ADD_FAILURE() << fs::path(name).string() << ": " << bytes.substr(0, 80);
            }
        }
    }
}

// Copies that saves killed in the middle left behind are removed by the next save, once no
// save can still be writing them; anything that is not such a copy of ours stays.
TEST_F(ProfileSaveTest, ASaveRemovesCopiesThatKilledSavesLeftBehind) {
    const fs::path ini = folder / "Pendrel.ini";
    WriteBytes(ini, "[Option]\r\nMOVE_1=1\r\n");
    const struct {
        const wchar_t* name;
        int ageSeconds;
        bool removed;
    } files[] = {
        {L".Pendrel.ini.0123456789abcdef.tmp", 120, true},
        {L".Pendrel.ini.fedcba9876543210.tmp", 5, false},  // a save may be writing it
        {L".Pendrel.ini.0123456789abcdeg.tmp", 120, false},
        {L".Pendrel.ini.0123456789abcdef0.tmp", 120, false},
        {L".Other.ini.0123456789abcdef.tmp", 120, false},
        {L"Pendrel.ini.0123456789abcdef.tmp", 120, false},
    };
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    for (const auto& f : files) {
        const fs::path path = folder / f.name;
        WriteBytes(path, "leftover");
        ULARGE_INTEGER when{};
        when.LowPart = now.dwLowDateTime;
        when.HighPart = now.dwHighDateTime;
        when.QuadPart -= static_cast<ULONGLONG>(f.ageSeconds) * 10'000'000;
        const FILETIME written{when.LowPart, when.HighPart};
        UniqueHandle handle(CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(handle && handle.get() != INVALID_HANDLE_VALUE);
        ASSERT_TRUE(SetFileTime(handle.get(), nullptr, nullptr, &written));
    }

    ASSERT_TRUE(Save(ini).saved);
    for (const auto& f : files) {
        SCOPED_TRACE(testing::Message() << fs::path(f.name).string());
        EXPECT_EQ(fs::exists(folder / f.name), !f.removed);
    }
}

// What the replace keeps of the old file under this system.
TEST_F(ProfileSaveTest, AHiddenFileStaysHidden) {
    const fs::path ini = folder / "Pendrel.ini";
    WriteBytes(ini, "[Option]\r\nMOVE_1=1\r\n");
    ASSERT_TRUE(SetFileAttributesW(ini.c_str(), FILE_ATTRIBUTE_HIDDEN));
    ASSERT_TRUE(Save(ini).saved);
    EXPECT_EQ(F_ReadIni(profile, kIniSection, "MOVE_1", "x", Utf8(ini)), "-1");
    EXPECT_NE(GetFileAttributesW(ini.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
}

// A reader that shares everything (as editors and viewers that keep a file open do) does not
// stop the save.
TEST_F(ProfileSaveTest, AFileOpenElsewhereThatSharesItsRemovalIsStillSaved) {
    const fs::path ini = folder / "Pendrel.ini";
    WriteBytes(ini, "[Option]\r\nMOVE_1=1\r\n");
    UniqueHandle held(CreateFileW(ini.c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(held && held.get() != INVALID_HANDLE_VALUE);
    ASSERT_TRUE(Save(ini).saved);
    held.reset();
    EXPECT_EQ(F_ReadIni(profile, kIniSection, "MOVE_1", "x", Utf8(ini)), "-1");
    EXPECT_EQ(Names(folder), std::vector<std::wstring>{L"Pendrel.ini"});
}

}  // namespace
}  // namespace pendrel
