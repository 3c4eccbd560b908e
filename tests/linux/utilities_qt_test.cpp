#include "fileutil/utilities_qt.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace pendrel {
namespace {

// The desktop's opener is whatever `xdg-open` comes first on PATH; the test puts its own
// there, which notes what it was asked to open.
class UtilitiesQtTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        root = dir.path().toStdString();
        std::filesystem::create_directories(root / "bin");
        std::filesystem::create_directories(root / "folder.txt");
        std::ofstream(root / "Readme.txt") << "read me";
        savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    }
    void TearDown() override { setenv("PATH", savedPath.c_str(), 1); }

    void InstallOpener() {
        const auto opener = root / "bin" / "xdg-open";
        std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '"
                              << (root / "opened").string() << "'\n";
        std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    }
    std::string Opened() const {
        std::ifstream in(root / "opened");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    QTemporaryDir dir;
    std::filesystem::path root;
    std::string savedPath;
    QtUtilities utilities;
};

TEST_F(UtilitiesQtTest, ExistFileIsMinusOneForARegularFileOnly) {
    const auto file = utilities.NewFile();
    EXPECT_EQ(file->F_ExistFile((root / "Readme.txt").string()), -1);
    EXPECT_EQ(file->F_ExistFile((root / "folder.txt").string()), 0);
    EXPECT_EQ(file->F_ExistFile((root / "Missing.txt").string()), 0);
    EXPECT_EQ(file->F_ExistFile(""), 0);
}

// The shell's texts for what went wrong; empty once the desktop's opener has the file.
TEST_F(UtilitiesQtTest, ExecuteFileRelationHandsTheFileToTheDesktopsOpener) {
    const auto exe = utilities.NewFileExe();
    const std::string readme = (root / "Readme.txt").string();

    setenv("PATH", (root / "bin").c_str(), 1);  // no opener there yet
    EXPECT_EQ(exe->F_ExecuteFileRelation(readme), "関連付けが指定されていません！");
    EXPECT_EQ(exe->F_ExecuteFileRelation((root / "Missing.txt").string()),
              "ファイルが見つかりません！");

    InstallOpener();
    EXPECT_EQ(exe->F_ExecuteFileRelation(readme), "");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Opened().empty(); }, 5000));
    const std::string opened = Opened();
    EXPECT_NE(opened.find(readme), std::string::npos) << opened;
}

}  // namespace
}  // namespace pendrel
