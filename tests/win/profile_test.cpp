// The settings store against the system's own profile functions, in a private folder.
#include "win/profile_win.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/settings_file.h"
#include "profile_case_runner.h"
#include "temp_folder.h"
#include "win/text_win.h"

namespace pendrel {
namespace {

namespace fs = std::filesystem;

class ProfileTest : public testing::Test {
protected:
    Win32Profile profile;
    // A new folder for every test, so that no file (and none of the profile functions'
    // cached copies of one) carries over.
    TempFolder temp{L"pendrel-profile"};
    const fs::path folder = temp.Path();

    void SetUp() override { ASSERT_FALSE(folder.empty()); }

    static void WriteBytes(const fs::path& path, const std::string& bytes) {
        std::ofstream out(path, std::ios::binary);
        out << bytes;
        ASSERT_TRUE(out.good());
    }

    static std::string ReadBytes(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
};

TEST_F(ProfileTest, DefaultsIntoANewFileGiveExactlyTheSectionAndFourLines) {
    const fs::path ini = folder / "Pendrel.ini";
    ASSERT_NE(profile_cases::WriteDefaults(profile, ini), 0);
    EXPECT_EQ(ReadBytes(ini), "[Option]\r\nMOVE_1=0\r\nMOVE_2=2\r\nBUTTON_1=0\r\nBUTTON_2=0\r\n");
    for (const SettingKey& key : SettingKeys()) {
        SCOPED_TRACE(std::string(key.key));
        EXPECT_EQ(F_ReadIni(profile, kIniSection, key.key, "x", profile_cases::Utf8Path(ini)),
                  key.fallback);
    }
}

// A save replaces the program's values and leaves whatever else the user keeps in the file.
TEST_F(ProfileTest, WritesRoundTripAndKeepTheUsersOtherEntries) {
    const fs::path ini = folder / "Pendrel.ini";
    const std::string name = profile_cases::Utf8Path(ini);
    WriteBytes(ini, "; my notes\r\n[Other]\r\nname=kept\r\n[Option]\r\nMOVE_1=1\r\nUSER=mine\r\n");
    const struct {
        const char* key;
        const char* value;
    } writes[] = {{"MOVE_1", "-1"}, {"MOVE_2", "4"}, {"BUTTON_1", "3"}, {"BUTTON_2", "0"}};
    for (const auto& w : writes) {
        EXPECT_NE(F_WriteIni(profile, kIniSection, w.key, w.value, name), 0) << w.key;
    }
    for (const auto& w : writes) {
        SCOPED_TRACE(w.key);
        EXPECT_EQ(F_ReadIni(profile, kIniSection, w.key, "x", name), w.value);
    }
    EXPECT_EQ(F_ReadIni(profile, kIniSection, "USER", "x", name), "mine");
    EXPECT_EQ(F_ReadIni(profile, "Other", "name", "x", name), "kept");
    const std::string bytes = ReadBytes(ini);
    EXPECT_NE(bytes.find("; my notes"), std::string::npos) << bytes;
    EXPECT_NE(bytes.find("[Other]\r\nname=kept\r\n"), std::string::npos) << bytes;
}

// The rules table against the system's own functions; where they leave other bytes than
// FileProfile, the table says so row by row.
TEST_F(ProfileTest, FollowsTheRulesTable) {
    profile_cases::RunProfileCases(profile, folder, profile_cases::Implementation::kSystem);
}

// A save that cannot happen reports zero, creates nothing, and the next start reads defaults.
TEST_F(ProfileTest, FailedWriteReturnsZeroAndLeavesTheDefaults) {
    const fs::path directoryInTheWay = folder / "Pendrel.ini";
    ASSERT_TRUE(fs::create_directory(directoryInTheWay));
    const struct {
        const char* name;
        fs::path ini;
    } cases[] = {
        {"a folder where the file should be", directoryInTheWay},
        {"missing parent folder", folder / "gone" / "Pendrel.ini"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string ini = profile_cases::Utf8Path(c.ini);
        EXPECT_EQ(profile.WriteString(kIniSection, "MOVE_2", "4", ini), 0);
        EXPECT_EQ(profile_cases::WriteDefaults(profile, c.ini), 0);
        EXPECT_EQ(F_ReadIni(profile, kIniSection, "MOVE_2", "2", ini), "2");
    }
    EXPECT_TRUE(fs::is_directory(directoryInTheWay));
    EXPECT_FALSE(fs::exists(folder / "gone"));
}

// The program directory may have any name; the path must not be squeezed through a code
// page on the way.
TEST_F(ProfileTest, JapaneseFolderNameRoundTrips) {
    const fs::path japanese = folder / fs::path(Widen("設定テスト"));
    ASSERT_TRUE(fs::create_directory(japanese));
    const fs::path ini = japanese / "Pendrel.ini";
    const std::string name = profile_cases::Utf8Path(ini);
    ASSERT_NE(F_WriteIni(profile, kIniSection, "BUTTON_2", "4", name), 0);
    EXPECT_EQ(F_ReadIni(profile, kIniSection, "BUTTON_2", "0", name), "4");
    EXPECT_EQ(ReadBytes(ini), "[Option]\r\nBUTTON_2=4\r\n");
}

}  // namespace
}  // namespace pendrel
