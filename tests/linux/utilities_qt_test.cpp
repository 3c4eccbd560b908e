// clsFileExe on what only Linux has: the addresses the desktop's opener gets, GIO's default
// applications (private XDG folders), the mode bits and symbolic links that copies and
// deletes keep to, the program's own questions, the desktop's file manager (a stand-in on a
// private session bus) and command lines split without a shell. The rest of its contract
// runs in file_contract_qt_test.cpp.
#include <QElapsedTimer>
#include <QMessageBox>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "file_utility_cases.h"
#include "fileutil_test_support.h"
#include "qt/utilities_qt.h"

namespace pendrel::test {
namespace {

using namespace std::string_literals;

using file_cases::kNoAssociation;
using file_cases::kNoPropertySheet;

// A message box as a user saw it.
struct SeenBox {
    QString title;
    QString text;
    QMessageBox::Icon icon{};
    QMessageBox::StandardButtons buttons;
};

// Steps that answer one message box each, in turn.
std::vector<ModalScript::Step> Answers(std::vector<QMessageBox::StandardButton> answers,
                                       std::vector<SeenBox>& seen) {
    std::vector<ModalScript::Step> steps;
    for (const QMessageBox::StandardButton answer : answers) {
        steps.push_back([answer, &seen](QWidget* top) {
            auto* box = qobject_cast<QMessageBox*>(top);
            if (!box) {
                return false;
            }
            seen.push_back({box->windowTitle(), box->text(), box->icon(), box->standardButtons()});
            ModalScript::Click(box->button(answer));
            return true;
        });
    }
    return steps;
}

class QtFileExeTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(folder.Path().empty());
        ASSERT_FALSE(FileManagerRegistered()) << "a file manager is already on the bus";
        SetOpener(true);
    }
    void TearDown() override { SetOpener(true); }

    // Nothing to fall back on: neither the stand-in opener nor any browser on PATH.
    struct NoOpener {
        NoOpener() : savedPath(getenv("PATH")) {
            SetOpener(false);
            setenv("PATH", Desktop().bin.c_str(), 1);
        }
        ~NoOpener() {
            setenv("PATH", savedPath.c_str(), 1);
            SetOpener(true);
        }
        std::string savedPath;
    };

    QtFileExe exe;
    TempFolder folder;
};

// --- Opening documents and addresses, finding their program ---

// The address reaches the opener as the caller wrote it (in its encoded form, which says the
// same); a path without a scheme is read from the program's folder.
TEST_F(QtFileExeTest, OpenBrowserHandsTheAddressToTheOpenerUnchanged) {
    const struct {
        const char* name;
        std::string address;
        std::string opened;
    } cases[] = {
        {"web address", "https://example.com/path?q=1&r=2#part",
         "https://example.com/path?q=1&r=2#part"},
        {"mail", "mailto:someone@example.com", "mailto:someone@example.com"},
        {"mail with a Japanese subject", "mailto:someone@example.com?subject=件名",
         "mailto:someone@example.com?subject=%E4%BB%B6%E5%90%8D"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(exe.F_OpenBrowser(nullptr, c.address), "");
        EXPECT_TRUE(WaitUntilOpened(c.opened)) << OpenedSoFar();
    }

    const fs::path programFolder = QCoreApplication::applicationDirPath().toStdString();
    const std::string name = "pendrel-browser-test-" + std::to_string(getpid()) + ".html";
    WriteBytes(programFolder / name, "<p>test</p>");
    const fs::path previous = fs::current_path();
    fs::current_path(folder.Path());  // not where a relative name is read from
    EXPECT_EQ(exe.F_OpenBrowser(nullptr, name), "");
    fs::current_path(previous);
    EXPECT_TRUE(WaitUntilOpened(FileUrl(programFolder / name)));
    fs::remove(programFolder / name);

    const NoOpener none;
    EXPECT_EQ(exe.F_OpenBrowser(nullptr, "https://example.com/"), kNoAssociation);
}

// The program comes from the desktop entry that mimeapps.list names for the file's type, as
// the full path of its Exec line's program (the contract checks one named by full path);
// no program installed, no path.
TEST_F(QtFileExeTest, GetPathWithRelationNamesTheProgramOfTheFilesType) {
    const std::string png = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR"s;
    const struct {
        const char* name;
        std::string path;
        std::string expected;
    } cases[] = {
        {"picture, a program found on PATH", folder.NewFile("画像.png", png), Desktop().viewer},
        {"type whose program is not installed", folder.NewFile("表.pdf", "%PDF-1.4\n"), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(exe.F_GetPathWithRelation(c.path), c.expected);
    }
}

// --- Copy ---

// Answers each question of the copy or delete, and notes them.
class FileOperationTest : public QtFileExeTest {
protected:
    int32_t Copy(const std::string& from, const std::string& to,
                 std::vector<QMessageBox::StandardButton> answers = {}) {
        const ModalScript script(Answers(std::move(answers), boxes));
        const int32_t result = exe.F_FileCopy(nullptr, from, to);
        EXPECT_TRUE(script.Done()) << "a question did not come";
        EXPECT_EQ(script.Unexpected(), 0) << "a question no one expected";
        return result;
    }
    std::string Delete(const std::string& names, int16_t iFlg,
                       std::vector<QMessageBox::StandardButton> answers = {}) {
        const ModalScript script(Answers(std::move(answers), boxes));
        std::string result = exe.F_FileDelete(nullptr, names, iFlg);
        EXPECT_TRUE(script.Done()) << "a question did not come";
        EXPECT_EQ(script.Unexpected(), 0) << "a question no one expected";
        return result;
    }

    std::vector<SeenBox> boxes;
};

// A copy keeps the source's mode bits as well as its contents and times, even for a name as
// long as a name can be: the temporary beside it must not be longer.
TEST_F(FileOperationTest, FileCopyKeepsTheModeBitsUpToTheLongestName) {
    const fs::path target = folder / "コピー先";
    fs::create_directory(target);
    for (const std::string& name : {"複写する名前.dat"s, std::string(251, 'n') + ".dat"}) {
        SCOPED_TRACE(name);
        const fs::path source = folder.NewFile(name, "contents of " + name);
        fs::permissions(source, fs::perms::owner_read | fs::perms::owner_write);
        fs::last_write_time(source, fs::last_write_time(source) - std::chrono::hours(30));
        EXPECT_EQ(Copy(source, target), 0);
        EXPECT_EQ(ReadBytes(target / name), ReadBytes(source));
        EXPECT_EQ(fs::last_write_time(target / name), fs::last_write_time(source));
        EXPECT_EQ(fs::status(target / name).permissions(), fs::status(source).permissions());
    }
    EXPECT_TRUE(boxes.empty());
}

// A folder is copied whole; a link, inside it or named itself, is copied as a link and what
// it points to is neither read nor copied.
TEST_F(FileOperationTest, FileCopyOfAFolderCopiesLinksAsLinks) {
    const fs::path outside = folder.NewFile("outside/secret.txt", "outside");
    const fs::path tree = folder / "tree";
    folder.NewFile("tree/a.txt", "a");
    folder.NewFile("tree/sub/b.txt", "b");
    fs::create_symlink(outside, tree / "to-file");
    fs::create_symlink(outside.parent_path(), tree / "sub" / "to-folder");
    fs::create_symlink(outside, folder / "named-link");
    const fs::path target = folder / "target";
    fs::create_directory(target);

    EXPECT_EQ(Copy(tree.string() + '\0' + (folder / "named-link").string(), target), 0);
    EXPECT_EQ(ReadBytes(target / "tree" / "a.txt"), "a");
    EXPECT_EQ(ReadBytes(target / "tree" / "sub" / "b.txt"), "b");
    for (const fs::path& link : {target / "tree" / "to-file", target / "tree" / "sub" / "to-folder",
                                 target / "named-link"}) {
        SCOPED_TRACE(link.string());
        EXPECT_TRUE(fs::is_symlink(link));
    }
    EXPECT_EQ(fs::read_symlink(target / "tree" / "sub" / "to-folder"), outside.parent_path());
    EXPECT_FALSE(fs::exists(target / "tree" / "sub" / "to-folder" / "secret.txt" / "x"));
    EXPECT_EQ(ReadBytes(outside), "outside");
}

// The question before a replace is the program's own box, naming the file; a link in the
// file's place is replaced as a link, and what it points to is not written.
TEST_F(FileOperationTest, FileCopyOverAnExistingFileAsksInTheProgramsOwnBox) {
    const fs::path source = folder.NewFile("same.txt", "new");
    const fs::path target = folder / "target";
    const fs::path existing = folder.NewFile("target/same.txt", "old");

    EXPECT_EQ(Copy(source, target, {QMessageBox::No}), 1223);  // ERROR_CANCELLED
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, QStringLiteral("ペンドレル"));
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("same.txt"))) << boxes[0].text.toStdString();
    EXPECT_EQ(boxes[0].buttons, QMessageBox::Yes | QMessageBox::No);

    const fs::path elsewhere = folder.NewFile("elsewhere.txt", "keep me");
    fs::remove(existing);
    fs::create_symlink(elsewhere, existing);
    EXPECT_EQ(Copy(source, target, {QMessageBox::Yes}), 0);
    EXPECT_FALSE(fs::is_symlink(existing));
    EXPECT_EQ(ReadBytes(existing), "new");
    EXPECT_EQ(ReadBytes(elsewhere), "keep me");
    EXPECT_EQ(fs::directory_iterator(target)->path(), existing) << "no temporary left behind";
}

// --- Delete ---

// Where the home trash keeps what was put in it.
fs::path TrashFiles() {
    return Desktop().dataHome / "Trash" / "files";
}

// Deleting a folder for good takes what is inside it and nothing a link inside points to;
// a link named itself, even with a separator after it, is removed as the link.
TEST_F(FileOperationTest, FileDeleteNeverFollowsALinkOutOfWhatWasNamed) {
    const fs::path outsideFile = folder.NewFile("outside/file.txt", "outside");
    const fs::path outside = outsideFile.parent_path();
    const fs::path tree = folder / "tree";
    folder.NewFile("tree/sub/inner.txt");
    fs::create_symlink(outside, tree / "sub" / "to-folder");
    fs::create_symlink(outsideFile, tree / "to-file");
    fs::create_symlink(outside, folder / "named-link");

    EXPECT_EQ(Delete(tree, 1, {QMessageBox::Yes}), "0");
    EXPECT_FALSE(fs::exists(fs::symlink_status(tree)));
    EXPECT_EQ(Delete((folder / "named-link").string() + "/", 1, {QMessageBox::Yes}), "0");
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "named-link")));
    EXPECT_EQ(ReadBytes(outsideFile), "outside");

    // A folder and a link go to the trash as they are.
    const fs::path trashedTree = folder / ("trashed-tree-" + std::to_string(getpid()));
    folder.NewFile(fs::relative(trashedTree / "inner.txt", folder.Path()), "inner");
    const fs::path trashedLink = folder / ("trashed-link-" + std::to_string(getpid()));
    fs::create_symlink(outsideFile, trashedLink);
    EXPECT_EQ(Delete(trashedTree.string() + '\0' + trashedLink.string(), 0), "0");
    EXPECT_EQ(ReadBytes(TrashFiles() / trashedTree.filename() / "inner.txt"), "inner");
    EXPECT_TRUE(fs::is_symlink(TrashFiles() / trashedLink.filename()));
    EXPECT_EQ(ReadBytes(outsideFile), "outside");
}

// The current folder, the one above and the root are never deleted, however they are
// spelled; nothing goes and no one is asked.
TEST_F(FileOperationTest, FileDeleteOfTheCurrentTheParentOrTheRootFolderIsRefused) {
    const fs::path canary = folder.NewFile("canary.dat");
    const fs::path previous = fs::current_path();
    fs::current_path(folder.Path());
    for (const char* files : {".", "..", "/", "//"}) {
        SCOPED_TRACE(files);
        for (const int16_t iFlg : {int16_t{0}, int16_t{1}}) {
            EXPECT_EQ(Delete(files, iFlg), "5");
            EXPECT_TRUE(fs::exists(canary));
        }
    }
    fs::current_path(previous);
}

// --- Shortcuts as symbolic links ---

// A relative target means the file from the current folder, wherever the link is, as the
// caller meant it (the link's own text would be read from the link's folder).
TEST_F(QtFileExeTest, CreateLnkReadsARelativeTargetFromTheCurrentFolder) {
    fs::create_directory(folder / "links");
    const fs::path previous = fs::current_path();
    fs::current_path(folder.Path());
    EXPECT_EQ(exe.F_CreateLNK("doc.txt", (folder / "links" / "sub-link").string()), "");
    fs::current_path(previous);
    EXPECT_EQ(fs::read_symlink(folder / "links" / "sub-link"), folder / "doc.txt");
    EXPECT_EQ(exe.F_GetPathFromLNK((folder / "links" / "sub-link").string(), 0),
              (folder / "doc.txt").string());
}

// A link someone else made relative to its own folder reads as where it leads.
TEST_F(QtFileExeTest, GetPathFromLnkOfARelativeLinkGivesTheFullPath) {
    fs::create_directory(folder / "links");
    fs::create_symlink("../docs/file.txt", folder / "links" / "relative");
    EXPECT_EQ(exe.F_GetPathFromLNK((folder / "links" / "relative").string(), 0),
              (folder / "docs" / "file.txt").string());
}

// --- Property sheet ---

class PropertySheetTest : public QtFileExeTest {
protected:
    fs::path log = folder / "file-manager.log";
};

TEST_F(PropertySheetTest, TheFileManagerShowsThePropertiesOfWhatExists) {
    const fs::path document = folder.NewFile("資料 1.txt");
    const fs::path dangling = folder / "dangling";
    fs::create_symlink(folder / "missing", dangling);
    const FileManagerStandIn manager(log);
    ASSERT_TRUE(manager.Ready());
    std::string expected;
    for (const fs::path& item : {document, folder.Path(), dangling}) {
        SCOPED_TRACE(item.string());
        EXPECT_EQ(exe.F_ShowPropety(item.string(), nullptr), "");
        expected += "ShowItemProperties\t" + FileUrl(item) + "\t\n";
    }
    EXPECT_EQ(ReadBytes(log), expected);
}

// What cannot be shown (the contract's rows) never reaches the file manager; without one on
// the bus, or with one that refuses, nothing is shown either.
TEST_F(PropertySheetTest, WhatCannotBeShownGivesTheNameAndTheFailureText) {
    const fs::path document = folder.NewFile("document.txt");
    {
        const FileManagerStandIn manager(log);
        ASSERT_TRUE(manager.Ready());
        for (const std::string_view spelled : file_cases::kNoPropertyPaths) {
            const std::string file = folder.Spelled(spelled);
            SCOPED_TRACE(file.substr(0, 60));
            EXPECT_EQ(exe.F_ShowPropety(file, nullptr), file + std::string(kNoPropertySheet));
        }
        EXPECT_EQ(ReadBytes(log), "") << "the file manager was not asked";
    }
    EXPECT_EQ(exe.F_ShowPropety(document.string(), nullptr),
              document.string() + std::string(kNoPropertySheet));
    const FileManagerStandIn refusing(log, true);
    ASSERT_TRUE(refusing.Ready());
    EXPECT_EQ(exe.F_ShowPropety(document.string(), nullptr),
              document.string() + std::string(kNoPropertySheet));
    EXPECT_EQ(ReadBytes(log), "ShowItemProperties\t" + FileUrl(document) + "\t\n");
}

// --- Starting a program and waiting for its end ---

class ShellWaitProcessTest : public QtFileExeTest {
protected:
    // A program in a folder with a blank in its name that writes its arguments, one a line,
    // and ends with code 3.
    fs::path WriteArgumentsProgram() {
        const fs::path program = folder / "with blank" / "arguments.sh";
        folder.NewFile(fs::relative(program, folder.Path()),
                       "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
                           (folder / "arguments.txt").string() + "'\nexit 3\n");
        fs::permissions(program, fs::perms::owner_all);
        return program;
    }
};

// The command line is split by the shell's quoting rules and nothing in it is expanded or
// run: the program gets exactly the words written.
TEST_F(ShellWaitProcessTest, TheCommandLineIsSplitByQuotesAndNeverRunThroughAShell) {
    const std::string program = "\"" + WriteArgumentsProgram().string() + "\"";
    const fs::path pwned = folder / "pwned";
    const struct {
        const char* name;
        std::string arguments;
        std::string expected;
    } cases[] = {
        {"none", "", ""},
        {"quotes and blanks", R"("one two" 'three "four"' five\ six 日本語)",
         "one two\nthree \"four\"\nfive six\n日本語\n"},
        {"operators are words", "; touch " + pwned.string() + " && touch " + pwned.string(),
         ";\ntouch\n" + pwned.string() + "\n&&\ntouch\n" + pwned.string() + "\n"},
        {"no expansion", "'$(touch " + pwned.string() + ")' `id` $HOME *",
         "$(touch " + pwned.string() + ")\n`id`\n$HOME\n*\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(folder / "arguments.txt");
        EXPECT_EQ(exe.F_ShellWaitProcess(program + " " + c.arguments), 0);
        // The program writes the file before it ends: it is there the moment the wait ends.
        EXPECT_EQ(ReadBytes(folder / "arguments.txt"), c.expected);
    }
    EXPECT_FALSE(fs::exists(pwned));
}

// The thread waits for the end and runs no event meanwhile, as the Windows thread blocks.
TEST_F(ShellWaitProcessTest, ReturnsZeroOnlyOnceTheProgramHasEndedAndRunsNoEventMeanwhile) {
    bool fired = false;
    QTimer::singleShot(0, [&fired] { fired = true; });
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(exe.F_ShellWaitProcess("sleep 0.7"), 0);  // found on PATH
    EXPECT_GE(clock.elapsed(), 700);
    EXPECT_FALSE(fired) << "the event loop ran during the wait";
    EXPECT_TRUE(QTest::qWaitFor([&fired] { return fired; }, 1000));
}

TEST_F(ShellWaitProcessTest, AStartFailureReachesTheCallerWithErrnoAndItsText) {
    const fs::path document = folder.NewFile("document.txt", "echo started > started\n");
    const fs::path script =
        folder.NewFile("no-interpreter", "touch " + (folder / "ran").string() + "\n");
    fs::permissions(script, fs::perms::owner_all);
    const struct {
        const char* name;
        std::string command;
        int error;
    } cases[] = {
        {"missing on PATH", "pendrel-no-such-program", ENOENT},
        {"blanks only", "   ", ENOENT},
        {"a folder in single quotes", "'" + folder.Path().string() + "'", EACCES},
        // No shell takes over a text without an interpreter line.
        {"executable text without #!", script.string(), ENOEXEC},
        {"quote left open", "\"" + document.string(), EINVAL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            exe.F_ShellWaitProcess(c.command);
            ADD_FAILURE() << "no error";
        } catch (const ProgramStartError& error) {
            EXPECT_EQ(error.Number(), c.error);
            EXPECT_EQ(error.what(), std::generic_category().message(c.error));
        }
    }
    EXPECT_FALSE(fs::exists(folder / "ran"));
}

}  // namespace
}  // namespace pendrel::test
