#include "settings/profile_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "profile_case_runner.h"

namespace pendrel {
namespace {

namespace fs = std::filesystem;

class FileProfileTest : public testing::Test {
protected:
    FileProfile profile;
    fs::path folder;

    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "pendrel-profile-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override {
        std::error_code error;
        fs::remove_all(folder, error);
    }
};

TEST_F(FileProfileTest, FollowsTheRulesTable) {
    profile_cases::RunProfileCases(profile, folder, profile_cases::Implementation::kFileProfile);
}

}  // namespace
}  // namespace pendrel
