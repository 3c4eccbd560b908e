// clsFile on what only Linux has: named pipes, tmpfs, Qt's file dialog and the desktop's file
// manager (a stand-in on a private session bus). The rest of its contract runs in
// file_contract_qt_test.cpp.
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <sstream>

#include "file_utility_cases.h"
#include "fileutil_test_support.h"
#include "qt/utilities_qt.h"

namespace pendrel::test {
namespace {

using namespace std::string_literals;

class QtFileTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(folder.Path().empty()); }

    QtFile file;
    TempFolder folder;
};

// --- F_ExistFile ---

// A named pipe is no file to open as a document, though stat() finds it.
TEST_F(QtFileTest, ExistFileOfANamedPipeIsZero) {
    ASSERT_EQ(mkfifo((folder / "pipe").c_str(), 0600), 0);
    EXPECT_EQ(file.F_ExistFile((folder / "pipe").string()), 0);
}

// --- F_GetDiskFreeSpace2 ---

// A tmpfs is as large as its mount says: a size known apart from statvfs.
TEST_F(QtFileTest, DiskSizeOfATmpfsIsTheSizeItWasMountedWith) {
    std::ifstream mounts("/proc/self/mounts");
    std::string line;
    while (std::getline(mounts, line)) {
        std::istringstream fields(line);
        std::string device, mountPoint, type, options;
        fields >> device >> mountPoint >> type >> options;
        const size_t size = options.find("size=");
        if (type != "tmpfs" || size == std::string::npos ||
            mountPoint.find('\\') != std::string::npos) {
            continue;
        }
        const std::string value = options.substr(size + 5, options.find(',', size) - size - 5);
        uint64_t bytes = std::stoull(value);
        if (value.back() == 'k') {
            bytes *= 1024;
        } else if (value.back() == 'm') {
            bytes *= 1024 * 1024;
        } else if (value.back() == 'g') {
            bytes *= 1024 * 1024 * 1024;
        }
        SCOPED_TRACE(line);
        EXPECT_EQ(file.F_GetDiskFreeSpace2(mountPoint, 0).tenThousandths,
                  static_cast<int64_t>(bytes) * 10'000);
        return;
    }
    GTEST_SKIP() << "no tmpfs with a size here";
}

// --- F_GetFileDialog ---

// What the dialog showed when it came up, and the message boxes over it.
struct SeenDialog {
    QString title;
    QString directory;
    QStringList filters;
    QFileDialog::FileMode fileMode{};
    QFileDialog::AcceptMode acceptMode{};
    QString defaultSuffix;
    bool nativeDialog = true;
    bool acceptEnabled = false;
    std::vector<QString> boxes;
};

// Types `typed` into the dialog and presses Open or Save (a disabled button is not pressed),
// answers each message box in turn, and cancels the dialog at the end when it is still up.
std::vector<ModalScript::Step> DialogSteps(const QString& typed,
                                           std::vector<QMessageBox::StandardButton> answers,
                                           bool cancelAtEnd, SeenDialog& seen) {
    std::vector<ModalScript::Step> steps;
    steps.push_back([typed, &seen](QWidget* top) {
        auto* dialog = qobject_cast<QFileDialog*>(top);
        if (!dialog) {
            return false;
        }
        seen.title = dialog->windowTitle();
        seen.directory = dialog->directory().absolutePath();
        seen.filters = dialog->nameFilters();
        seen.fileMode = dialog->fileMode();
        seen.acceptMode = dialog->acceptMode();
        seen.defaultSuffix = dialog->defaultSuffix();
        seen.nativeDialog = !dialog->testOption(QFileDialog::DontUseNativeDialog);
        if (typed.isEmpty()) {
            ModalScript::Reject(dialog);
            return true;
        }
        dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(typed);
        QPushButton* accept =
            dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))
                ->button(dialog->acceptMode() == QFileDialog::AcceptOpen ? QDialogButtonBox::Open
                                                                         : QDialogButtonBox::Save);
        seen.acceptEnabled = accept && accept->isEnabled();
        if (seen.acceptEnabled) {
            ModalScript::Click(accept);
        } else {
            ModalScript::Reject(dialog);
        }
        return true;
    });
    for (const QMessageBox::StandardButton answer : answers) {
        steps.push_back([answer, &seen](QWidget* top) {
            auto* box = qobject_cast<QMessageBox*>(top);
            if (!box) {
                return false;
            }
            seen.boxes.push_back(box->text());
            ModalScript::Click(box->button(answer));
            return true;
        });
    }
    if (cancelAtEnd) {
        steps.push_back([](QWidget* top) {
            auto* dialog = qobject_cast<QFileDialog*>(top);
            if (dialog) {
                ModalScript::Reject(dialog);
            }
            return dialog != nullptr;
        });
    }
    return steps;
}

// The common dialog's multiple-selection buffer: the folder and each name ended by a NUL, one
// more NUL, then NULs up to the buffer's length in UTF-16 characters.
std::string SelectionBuffer(const fs::path& folder, const std::vector<std::string>& names) {
    QString buffer = QString::fromStdString(folder.string()) + QChar(u'\0');
    for (const std::string& name : names) {
        buffer += QString::fromStdString(name) + QChar(u'\0');
    }
    buffer.resize(1024, QChar(u'\0'));
    return buffer.toStdString();
}

class FileDialogTest : public QtFileTest {
protected:
    void SetUp() override {
        QtFileTest::SetUp();
        for (const char* name : {"one.txt", "two.txt", "三.txt", "notes.txt"}) {
            folder.NewFile(name, name);
        }
    }

    std::string Run(int16_t bOpenFlg, int16_t bSumFlg, const std::string& defExt,
                    const QString& typed, std::vector<QMessageBox::StandardButton> answers,
                    bool cancelAtEnd, SeenDialog& seen) {
        const ModalScript script(DialogSteps(typed, std::move(answers), cancelAtEnd, seen));
        std::string result =
            file.F_GetFileDialog(bOpenFlg, nullptr, "テキスト (*.txt)\0*.txt;*.log\0すべて\0*.*\0"s,
                                 folder.Path().string(), "選んでください", defExt, bSumFlg);
        EXPECT_TRUE(script.Done()) << "the dialog did not go as the script expected";
        EXPECT_EQ(script.Unexpected(), 0) << "a window no one expected";
        return result;
    }
};

TEST_F(FileDialogTest, ChosenFilesComeBackAsTheCommonDialogLeavesThem) {
    using Box = QMessageBox;
    const fs::path dir = folder.Path();
    const std::string longName = std::string(240, 'l') + ".txt";
    folder.NewFile(longName);
    ASSERT_GT((dir / longName).string().size(), 255u);
    const struct {
        const char* name;
        int16_t bOpenFlg;
        int16_t bSumFlg;
        std::string defExt;
        std::string typed;
        std::vector<Box::StandardButton> answers;
        bool cancelAtEnd;
        std::string expected;
    } cases[] = {
        // clang-format off
        {"open one", -1, 0, "", "one.txt", {}, false, dir / "one.txt"},
        {"open one, Japanese", -1, 0, "", "三.txt", {}, false, dir / "三.txt"},
        // The Open button stays off for a name that does not exist.
        {"open one that is missing", -1, 0, "", "missing.txt", {}, false, ""},
        {"open several", -1, -1, "", "\"one.txt\" \"two.txt\" \"三.txt\"", {}, false,
         SelectionBuffer(dir, {"one.txt", "two.txt", "三.txt"})},
        // One file of a multiple selection: its full path, then the NULs.
        {"open several, one chosen", -1, -1, "", "one.txt", {}, false,
         SelectionBuffer(dir / "one.txt", {})},
        // Any bSumFlg but 0 and -1 makes the buffer large and the answer one cut path.
        {"bSumFlg 1", -1, 1, "", "two.txt", {}, false, dir / "two.txt"},
        // A choice longer than the buffer fails the dialog, as it fails the common one.
        {"path longer than 255 for the small buffer", -1, 0, "", longName, {}, false, ""},
        {"the same path for the large buffer", -1, 1, "", longName, {}, false, dir / longName},
        // Save adds the default extension, and asks before it replaces.
        {"save over an existing file, yes", 0, 0, "txt", "notes", {Box::Yes}, false,
         dir / "notes.txt"},
        {"save over an existing file, no", 0, 0, "txt", "notes", {Box::No}, true, ""},
        // Save also wants a file that exists.
        {"save to a new name", 0, 0, "txt", "new", {Box::Ok}, true, ""},
        {"cancelled", -1, 0, "", "", {}, false, ""},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SeenDialog seen;
        const std::string result =
            Run(c.bOpenFlg, c.bSumFlg, c.defExt, QString::fromStdString(c.typed), c.answers,
                c.cancelAtEnd, seen);
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(seen.boxes.size(), c.answers.size());
        if (c.bSumFlg == -1) {
            EXPECT_EQ(QString::fromStdString(result).size(), 1024) << "UTF-16 characters";
        }
    }
}

TEST_F(FileDialogTest, SaveQuestionsNameTheFile) {
    SeenDialog replace;
    Run(0, 0, "txt", "notes", {QMessageBox::No}, true, replace);
    ASSERT_EQ(replace.boxes.size(), 1u);
    EXPECT_TRUE(replace.boxes[0].contains(QStringLiteral("notes.txt")))
        << replace.boxes[0].toStdString();

    SeenDialog missing;
    Run(0, 0, "txt", "新しい", {QMessageBox::Ok}, true, missing);
    ASSERT_EQ(missing.boxes.size(), 1u);
    EXPECT_TRUE(missing.boxes[0].contains(QStringLiteral("新しい.txt")))
        << missing.boxes[0].toStdString();
    EXPECT_FALSE(fs::exists(folder / "新しい.txt"));
}

// The dialog is set up from the arguments: the title, the folder, the filters (descriptions
// shown alone, "*.*" as every file), one or several files, and the default extension for
// Save only.
TEST_F(FileDialogTest, TheDialogIsSetUpFromTheArguments) {
    const struct {
        const char* name;
        int16_t bOpenFlg;
        int16_t bSumFlg;
        QFileDialog::FileMode fileMode;
        QFileDialog::AcceptMode acceptMode;
        QString defaultSuffix;
    } cases[] = {
        {"open one", -1, 0, QFileDialog::ExistingFile, QFileDialog::AcceptOpen, ""},
        {"open several", -1, -1, QFileDialog::ExistingFiles, QFileDialog::AcceptOpen, ""},
        {"bSumFlg 1", -1, 1, QFileDialog::ExistingFile, QFileDialog::AcceptOpen, ""},
        {"save", 0, 0, QFileDialog::AnyFile, QFileDialog::AcceptSave, "md"},
        {"save, bOpenFlg 1", 1, -1, QFileDialog::AnyFile, QFileDialog::AcceptSave, "md"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SeenDialog seen;
        EXPECT_EQ(Run(c.bOpenFlg, c.bSumFlg, "md", "", {}, false, seen), "");
        EXPECT_EQ(seen.title, QStringLiteral("選んでください"));
        EXPECT_EQ(seen.directory, QString::fromStdString(folder.Path().string()));
        EXPECT_EQ(seen.filters, (QStringList{QStringLiteral("テキスト (*.txt) (*.txt *.log)"),
                                             QStringLiteral("すべて (*)")}));
        EXPECT_EQ(seen.fileMode, c.fileMode);
        EXPECT_EQ(seen.acceptMode, c.acceptMode);
        EXPECT_EQ(seen.defaultSuffix, c.defaultSuffix);
        EXPECT_FALSE(seen.nativeDialog);
    }
}

// --- F_OpenFindDialog ---

class FindDialogTest : public QtFileTest {
protected:
    void SetUp() override {
        QtFileTest::SetUp();
        ASSERT_FALSE(FileManagerRegistered()) << "a file manager is already on the bus";
        SetOpener(true);
    }
    void TearDown() override { SetOpener(true); }

    fs::path log = folder / "file-manager.log";
};

TEST_F(FindDialogTest, TheFileManagerShowsTheFolder) {
    const fs::path target = folder / "検索 フォルダ";
    fs::create_directory(target);
    const FileManagerStandIn manager(log);
    ASSERT_TRUE(manager.Ready());
    const std::string opened = OpenedSoFar();

    EXPECT_EQ(file.F_OpenFindDialog(nullptr, target.string()), "");
    EXPECT_EQ(ReadBytes(log), "ShowFolders\t" + FileUrl(target) + "\t\n");
    EXPECT_EQ(OpenedSoFar(), opened) << "the opener is not needed then";
}

// A file manager that refuses leaves the folder to the desktop's opener (as no file manager
// at all does, which the contract checks); without either the shell's "no association" code
// comes back.
TEST_F(FindDialogTest, ARefusingFileManagerLeavesTheFolderToTheOpener) {
    const fs::path target = folder / "フォルダ";
    fs::create_directory(target);
    {
        const FileManagerStandIn refusing(log, true);
        ASSERT_TRUE(refusing.Ready());
        EXPECT_EQ(file.F_OpenFindDialog(nullptr, target.string()), "");
        EXPECT_TRUE(WaitUntilOpened(FileUrl(target)));
        EXPECT_EQ(ReadBytes(log), "ShowFolders\t" + FileUrl(target) + "\t\n");
    }

    SetOpener(false);
    const std::string savedPath = getenv("PATH");
    setenv("PATH", Desktop().bin.c_str(), 1);  // no browser to fall back on either
    EXPECT_EQ(file.F_OpenFindDialog(nullptr, target.string()), " 31その他のエラー");
    setenv("PATH", savedPath.c_str(), 1);
}

// What cannot be searched (the contract's rows) never reaches the file manager, even while
// one is on the bus.
TEST_F(FindDialogTest, WhatCannotBeSearchedNeverReachesTheFileManager) {
    folder.NewFile("file.txt");
    const FileManagerStandIn manager(log);
    ASSERT_TRUE(manager.Ready());
    for (const file_cases::FindDialogCase& c : file_cases::kFindDialogCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(file.F_OpenFindDialog(nullptr, folder.Spelled(c.folder)), c.expected.onLinux);
    }
    EXPECT_EQ(ReadBytes(log), "") << "the file manager was not asked";
}

}  // namespace
}  // namespace pendrel::test
