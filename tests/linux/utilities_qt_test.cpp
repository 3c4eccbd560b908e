// clsFileExe on Linux against the real file system and processes, the desktop's trash, GIO's
// default applications (private XDG folders), a stand-in opener and a stand-in file manager
// on a private session bus.
#include <QElapsedTimer>
#include <QMessageBox>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "fileutil_test_support.h"
#include "qt/utilities_qt.h"

namespace pendrel::test {
namespace {

using namespace std::string_literals;

constexpr char kFileNotFound[] = "ファイルが見つかりません！";
constexpr char kPathNotFound[] = "パスが見つかりません！";
constexpr char kNoAssociation[] = "関連付けが指定されていません！";
constexpr char kNoPropertySheet[] = "のプロパティダイアログが表示できませんでした！";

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

// "number\r\ndescription", the number the errno value given.
void ExpectErrorText(const std::string& text, int error) {
    EXPECT_EQ(text, std::to_string(error) + "\r\n" + std::generic_category().message(error));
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

TEST_F(QtFileExeTest, ExecuteFileRelationHandsTheDocumentToTheDesktopsOpener) {
    for (const char* name : {"Readme.txt", "ドキュメント 1.txt"}) {
        SCOPED_TRACE(name);
        const fs::path document = folder.NewFile(name);
        EXPECT_EQ(exe.F_ExecuteFileRelation(document.string()), "");
        EXPECT_TRUE(WaitUntilOpened(FileUrl(document))) << OpenedSoFar();
    }
    // A relative path is read from the current folder.
    const fs::path relative = folder.NewFile("相対.txt");
    const fs::path previous = fs::current_path();
    fs::current_path(folder.Path());
    EXPECT_EQ(exe.F_ExecuteFileRelation("相対.txt"), "");
    fs::current_path(previous);
    EXPECT_TRUE(WaitUntilOpened(FileUrl(relative)));
}

TEST_F(QtFileExeTest, ExecuteFileRelationOfWhatCannotBeOpenedSaysWhy) {
    const fs::path document = folder.NewFile("document.txt");
    const struct {
        const char* name;
        std::string path;
        std::string expected;
    } cases[] = {
        {"missing file", folder / "missing.txt", kFileNotFound},
        {"missing folder", folder / "no-such-folder" / "missing.txt", kFileNotFound},
        {"Japanese", folder / "見つからない文書.txt", kFileNotFound},
        {"empty", "", kFileNotFound},
        {"through a file", document / "inner.txt", kPathNotFound},
        {"name longer than any", folder / (std::string(700, 'x') + ".txt"), kPathNotFound},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(exe.F_ExecuteFileRelation(c.path), c.expected);
    }
    const NoOpener none;
    EXPECT_EQ(exe.F_ExecuteFileRelation(document.string()), kNoAssociation);
}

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
    EXPECT_EQ(exe.F_OpenBrowser(nullptr, "pendrel-missing.html"), kFileNotFound);
    EXPECT_EQ(exe.F_OpenBrowser(nullptr, ""), kFileNotFound);
    fs::current_path(previous);
    EXPECT_TRUE(WaitUntilOpened(FileUrl(programFolder / name)));
    fs::remove(programFolder / name);

    const NoOpener none;
    EXPECT_EQ(exe.F_OpenBrowser(nullptr, "https://example.com/"), kNoAssociation);
}

// The program comes from the desktop entry that mimeapps.list names for the file's type, as
// the full path of its Exec line's program; no program, no path.
TEST_F(QtFileExeTest, GetPathWithRelationNamesTheProgramOfTheFilesType) {
    const std::string png = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR"s;
    const struct {
        const char* name;
        std::string path;
        std::string expected;
    } cases[] = {
        {"text, a program named by full path", folder.NewFile("メモ.txt"), Desktop().editor},
        {"picture, a program found on PATH", folder.NewFile("画像.png", png), Desktop().viewer},
        {"type whose program is not installed", folder.NewFile("表.pdf", "%PDF-1.4\n"), ""},
        {"type without a program", folder.NewFile("data.pendrel-unknown", "\x01\x02\x03\x04"s), ""},
        {"missing document", folder / "missing.txt", ""},
        {"empty", "", ""},
        {"a folder", folder.Path(), ""},
        {"name longer than any", folder / (std::string(700, 'x') + ".txt"), ""},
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

TEST_F(FileOperationTest, FileCopyLeavesACopyWithTheSameContentsAndTimes) {
    const fs::path target = folder / "コピー先";
    fs::create_directory(target);
    // The last name is as long as a name can be: the temporary beside it must not be longer.
    const std::string longest = std::string(251, 'n') + ".dat";
    for (const std::string& name : {"copy.dat"s, "複写する名前.dat"s, longest}) {
        SCOPED_TRACE(name);
        const fs::path source = folder.NewFile(name, "contents of " + name);
        fs::permissions(source, fs::perms::owner_read | fs::perms::owner_write);
        fs::last_write_time(source, fs::last_write_time(source) - std::chrono::hours(30));
        EXPECT_EQ(Copy(source, target), 0);
        EXPECT_EQ(ReadBytes(target / name), ReadBytes(source));
        EXPECT_EQ(fs::last_write_time(target / name), fs::last_write_time(source));
        EXPECT_EQ(fs::status(target / name).permissions(), fs::status(source).permissions());
        EXPECT_TRUE(fs::exists(source));
    }
    // To a new name, with the folders on the way made as the shell makes them.
    const fs::path renamed = folder / "new" / "deeper" / "renamed.dat";
    EXPECT_EQ(Copy(folder / "copy.dat", renamed), 0);
    EXPECT_EQ(ReadBytes(renamed), "contents of copy.dat");
    // Several names joined by one NUL go into a folder, made for them.
    const fs::path several = folder / "several";
    EXPECT_EQ(Copy((folder / "copy.dat").string() + '\0' + (folder / "複写する名前.dat").string(),
                   several),
              0);
    EXPECT_TRUE(fs::exists(several / "copy.dat"));
    EXPECT_TRUE(fs::exists(several / "複写する名前.dat"));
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

// An existing file is replaced only when the user says so; a link in its place is replaced
// as a link, and what it points to is not written.
TEST_F(FileOperationTest, FileCopyOverAnExistingFileAsksFirst) {
    const fs::path source = folder.NewFile("same.txt", "new");
    const fs::path target = folder / "target";
    const fs::path existing = folder.NewFile("target/same.txt", "old");

    EXPECT_EQ(Copy(source, target, {QMessageBox::No}), 1223);  // ERROR_CANCELLED
    EXPECT_EQ(ReadBytes(existing), "old");
    EXPECT_EQ(Copy(source, target, {QMessageBox::Yes}), 0);
    EXPECT_EQ(ReadBytes(existing), "new");
    ASSERT_EQ(boxes.size(), 2u);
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

TEST_F(FileOperationTest, FileCopyOfNothingCopyableFailsAndCopiesNothing) {
    const fs::path present = folder.NewFile("present.dat", "present");
    const fs::path tree = folder / "tree";
    folder.NewFile("tree/inner/file.dat");
    const fs::path target = folder / "target";
    fs::create_directory(target);
    const struct {
        const char* name;
        std::string from;
        std::string to;
        int32_t expected;
    } cases[] = {
        {"missing", folder / "missing.dat", target, 2},
        {"one of two missing", present.string() + '\0' + (folder / "missing.dat").string(), target,
         2},
        {"empty", "", target, 5},
        {"onto itself", present, folder.Path(), 0x71},       // DE_SAMEFILE
        {"folder into itself", tree, tree / "inner", 0x76},  // DE_DESTSUBTREE
        {"folder onto a file", tree, present, 0x7E},         // DE_FLDDESTISFILE
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Copy(c.from, c.to), c.expected);
    }
    EXPECT_TRUE(fs::is_empty(target));
    EXPECT_EQ(ReadBytes(present), "present");
    EXPECT_FALSE(fs::exists(tree / "inner" / "tree"));
}

// An empty destination is the current folder, as the shell takes it.
TEST_F(FileOperationTest, FileCopyToTheEmptyDestinationCopiesIntoTheCurrentFolder) {
    const fs::path source = folder.NewFile("source/file.dat", "here");
    const fs::path current = folder / "current";
    fs::create_directory(current);
    const fs::path previous = fs::current_path();
    fs::current_path(current);
    EXPECT_EQ(Copy(source, ""), 0);
    fs::current_path(previous);
    EXPECT_EQ(ReadBytes(current / "file.dat"), "here");
}

// --- Delete ---

// Where the home trash keeps what was put in it.
fs::path TrashFiles() {
    return Desktop().dataHome / "Trash" / "files";
}

TEST_F(FileOperationTest, FileDeleteWithFlagZeroPutsItInTheTrashAndOthersDeleteForGood) {
    const struct {
        int16_t iFlg;
        bool trashed;
    } cases[] = {{0, true}, {1, false}, {-1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.iFlg);
        const std::string name = "削除 " + std::to_string(c.iFlg) + "-" + std::to_string(getpid());
        const std::string contents = "deleted with iFlg " + std::to_string(c.iFlg);
        const fs::path file = folder.NewFile(name, contents);
        boxes.clear();
        // Only deleting for good asks first.
        EXPECT_EQ(Delete(file, c.iFlg,
                         c.trashed ? std::vector<QMessageBox::StandardButton>{}
                                   : std::vector{QMessageBox::Yes}),
                  "0");
        EXPECT_FALSE(fs::exists(file));
        EXPECT_EQ(fs::exists(TrashFiles() / name), c.trashed);
        if (c.trashed) {
            // The trash keeps the contents and a note of where they came from, so the file
            // manager can put them back.
            EXPECT_EQ(ReadBytes(TrashFiles() / name), contents);
            const std::string info =
                ReadBytes(Desktop().dataHome / "Trash" / "info" / (name + ".trashinfo"));
            const size_t path = info.find("\nPath=");
            ASSERT_NE(path, std::string::npos) << info;
            const std::string written = info.substr(path + 6, info.find('\n', path + 1) - path - 6);
            EXPECT_EQ(QUrl::fromPercentEncoding(QByteArray::fromStdString(written)).toStdString(),
                      file.string());
        } else {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_TRUE(boxes[0].text.contains(QString::fromStdString(name)));
        }
    }
}

TEST_F(FileOperationTest, FileDeleteForGoodThatTheUserDeclinesDeletesNothing) {
    const fs::path file = folder.NewFile("keep.txt");
    EXPECT_EQ(Delete(file, 1, {QMessageBox::No}), "1223");  // ERROR_CANCELLED
    EXPECT_TRUE(fs::exists(file));
}

// One NUL between two names makes a list of two: both go in one operation, with one question.
TEST_F(FileOperationTest, FileDeleteOfTwoNamesJoinedByOneNulDeletesBoth) {
    for (const int16_t iFlg : {int16_t{0}, int16_t{1}}) {
        SCOPED_TRACE(iFlg);
        const fs::path first = folder.NewFile("first-" + std::to_string(iFlg));
        const fs::path second = folder.NewFile("二番目-" + std::to_string(iFlg));
        const fs::path bystander = folder.NewFile("third-" + std::to_string(iFlg));
        boxes.clear();
        EXPECT_EQ(Delete(first.string() + '\0' + second.string(), iFlg,
                         iFlg == 0 ? std::vector<QMessageBox::StandardButton>{}
                                   : std::vector{QMessageBox::Yes}),
                  "0");
        EXPECT_FALSE(fs::exists(first));
        EXPECT_FALSE(fs::exists(second));
        EXPECT_TRUE(fs::exists(bystander));
        if (iFlg != 0) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_TRUE(boxes[0].text.contains(u'2')) << boxes[0].text.toStdString();
        }
    }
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

// What cannot be deleted gives the shell's code before anything goes or anyone is asked.
TEST_F(FileOperationTest, FileDeleteOfNothingDeletableFailsAndDeletesNothing) {
    const fs::path canary = folder.NewFile("canary.dat");
    const fs::path previous = fs::current_path();
    fs::current_path(folder.Path());
    const struct {
        const char* name;
        std::string files;
        std::string expected;
    } cases[] = {
        {"missing", folder / "missing.dat", "2"},
        {"one of two missing", canary.string() + '\0' + (folder / "missing.dat").string(), "2"},
        // The empty text must not stand for the current folder.
        {"empty", "", "5"},
        {"the current folder", ".", "5"},
        {"the folder above", "..", "5"},
        {"the root folder", "/", "5"},
        {"the root folder, twice the separator", "//", "5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const int16_t iFlg : {int16_t{0}, int16_t{1}}) {
            EXPECT_EQ(Delete(c.files, iFlg), c.expected);
            EXPECT_TRUE(fs::exists(canary));
        }
    }
    fs::current_path(previous);
}

// --- Shortcuts as symbolic links ---

TEST_F(QtFileExeTest, CreateLnkWritesALinkThatGetPathFromLnkReadsBack) {
    const struct {
        const char* name;
        std::string target;
        std::string shortcut;
    } cases[] = {
        {"ascii", "target.txt", "link"},
        {"Japanese", "日本語の目的地.txt", "日本語のショートカット"},
        {"a folder", "フォルダ", "folder link"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path target = folder / c.target;
        const fs::path shortcut = folder / c.shortcut;
        EXPECT_EQ(exe.F_CreateLNK(target.string(), shortcut.string()), "");
        EXPECT_EQ(fs::read_symlink(shortcut), target);
        EXPECT_EQ(exe.F_GetPathFromLNK(shortcut.string(), 0), target.string());
    }
    // A relative target means the file from the current folder, wherever the link is.
    const fs::path previous = fs::current_path();
    fs::current_path(folder.Path());
    EXPECT_EQ(exe.F_CreateLNK("doc.txt", (folder / "sub-link").string()), "");
    fs::current_path(previous);
    EXPECT_EQ(fs::read_symlink(folder / "sub-link"), folder / "doc.txt");
    // An existing link is pointed somewhere else, as an existing shortcut is.
    EXPECT_EQ(exe.F_CreateLNK((folder / "other.txt").string(), (folder / "link").string()), "");
    EXPECT_EQ(fs::read_symlink(folder / "link"), folder / "other.txt");
}

// A link someone else made relative to its own folder reads as where it leads.
TEST_F(QtFileExeTest, GetPathFromLnkOfARelativeLinkGivesTheFullPath) {
    fs::create_directory(folder / "links");
    fs::create_symlink("../docs/file.txt", folder / "links" / "relative");
    EXPECT_EQ(exe.F_GetPathFromLNK((folder / "links" / "relative").string(), 0),
              (folder / "docs" / "file.txt").string());
}

// Whatever is in the shortcut's place and is no link stays as it is.
TEST_F(QtFileExeTest, CreateLnkWhereNoLinkCanBeGivesTheErrorText) {
    const fs::path existing = folder.NewFile("existing.txt", "keep me");
    const fs::path target = folder.NewFile("target.txt");
    const struct {
        const char* name;
        std::string target;
        std::string shortcut;
        int error;
    } cases[] = {
        {"missing folder", target, folder / "no-such-folder" / "link", ENOENT},
        {"Japanese missing folder", target, folder / "無いフォルダ" / "リンク", ENOENT},
        {"a folder", target, folder.Path(), EISDIR},
        {"an existing file", target, existing, EEXIST},
        {"empty", target, "", ENOENT},
        {"empty target", "", folder / "empty-target", ENOENT},
        {"name longer than any", target, folder / std::string(700, 'x'), ENAMETOOLONG},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ModalScript script({});
        ExpectErrorText(exe.F_CreateLNK(c.target, c.shortcut), c.error);
        EXPECT_EQ(script.Unexpected(), 0) << "the error comes back as text only";
    }
    EXPECT_EQ(ReadBytes(existing), "keep me");
    EXPECT_FALSE(fs::exists(folder / "no-such-folder"));
}

// What is no link: bErrDisp -1 shows the error in the program's warning box and waits for
// it; any other value shows nothing. Both give the empty text.
TEST_F(QtFileExeTest, GetPathFromLnkFailureShowsTheErrorBoxOnlyForMinusOne) {
    const fs::path notALink = folder.NewFile("plain.txt");
    const struct {
        const char* name;
        std::string path;
        int16_t bErrDisp;
        int error;
    } cases[] = {
        {"file, -1", notALink, -1, EINVAL}, {"file, 0", notALink, 0, EINVAL},
        {"file, 1", notALink, 1, EINVAL},   {"missing, -1", folder / "missing", -1, ENOENT},
        {"empty, 0", "", 0, ENOENT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<SeenBox> seen;
        const ModalScript script(Answers(c.bErrDisp == -1
                                             ? std::vector{QMessageBox::Ok}
                                             : std::vector<QMessageBox::StandardButton>{},
                                         seen));
        EXPECT_EQ(exe.F_GetPathFromLNK(c.path, c.bErrDisp), "");
        EXPECT_TRUE(script.Done());
        EXPECT_EQ(script.Unexpected(), 0);
        if (c.bErrDisp != -1) {
            continue;
        }
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].title, QStringLiteral("ペンドレル"));
        EXPECT_EQ(seen[0].text.toStdString(),
                  std::to_string(c.error) + "\n" + std::generic_category().message(c.error));
        EXPECT_EQ(seen[0].icon, QMessageBox::Warning);
        EXPECT_EQ(seen[0].buttons, QMessageBox::Ok);
    }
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

TEST_F(PropertySheetTest, WhatCannotBeShownGivesTheNameAndTheFailureText) {
    const fs::path document = folder.NewFile("document.txt");
    {
        const FileManagerStandIn manager(log);
        ASSERT_TRUE(manager.Ready());
        const struct {
            const char* name;
            std::string file;
        } cases[] = {
            {"ascii", folder / "missing.txt"},
            {"Japanese", folder / "存在しない.txt"},
            {"empty", ""},
            {"name longer than any", folder / (std::string(700, 'x') + ".txt")},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(exe.F_ShowPropety(c.file, nullptr), c.file + kNoPropertySheet);
        }
        EXPECT_EQ(ReadBytes(log), "") << "the file manager was not asked";
    }
    // No file manager on the bus, or one that refuses.
    EXPECT_EQ(exe.F_ShowPropety(document.string(), nullptr), document.string() + kNoPropertySheet);
    const FileManagerStandIn refusing(log, true);
    ASSERT_TRUE(refusing.Ready());
    EXPECT_EQ(exe.F_ShowPropety(document.string(), nullptr), document.string() + kNoPropertySheet);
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
        {"missing program", (folder / "missing").string(), ENOENT},
        {"Japanese missing program", (folder / "無いプログラム").string() + " 引数", ENOENT},
        {"missing on PATH", "pendrel-no-such-program", ENOENT},
        {"empty", "", ENOENT},
        {"blanks only", "   ", ENOENT},
        {"a folder", "'" + folder.Path().string() + "'", EACCES},
        {"a document", document.string(), EACCES},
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
