// Runs the file utilities' contract against one platform: a typed test suite that each
// platform instantiates with its FileFixture,
//   INSTANTIATE_TYPED_TEST_SUITE_P(Win32FileContract, FileUtilityContract, Win32FileFixture);
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <regex>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <vector>

#include "file_utility_cases.h"

namespace pendrel::file_cases {

// A row's path for this platform: "@" the folder, "/" the separator, "|" the shortcut suffix.
inline std::string Spell(FileFixture& fixture, std::string_view spelled) {
    std::string path;
    for (const char c : spelled) {
        if (c == '@') {
            path += fixture.Folder();
        } else if (c == '/') {
            path += fixture.Separator();
        } else if (c == '|') {
            path += fixture.LinkSuffix();
        } else {
            path += c;
        }
    }
    return path;
}

inline void LayOut(FileFixture& fixture, std::span<const Made> layout) {
    for (const Made& made : layout) {
        const std::string path = Spell(fixture, made.path);
        SCOPED_TRACE(path);
        switch (made.kind) {
            case Made::kFile:
                ASSERT_TRUE(fixture.MakeFile(path, made.text.empty() ? "pendrel" : made.text));
                break;
            case Made::kHiddenReadOnlyFile:
                ASSERT_TRUE(fixture.MakeHiddenReadOnlyFile(path));
                break;
            case Made::kFolder:
                ASSERT_TRUE(fixture.MakeFolder(path));
                break;
            case Made::kLink:
                ASSERT_TRUE(fixture.MakeLink(Spell(fixture, made.text), path));
                break;
        }
    }
}

// A UTF-8 path as the standard library takes it on either platform.
inline std::filesystem::path NativePath(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// The process's current folder is `path` for as long as this lives.
class CurrentFolder {
public:
    explicit CurrentFolder(const std::string& path) : m_previous(std::filesystem::current_path()) {
        std::filesystem::current_path(NativePath(path));
    }
    ~CurrentFolder() {
        std::error_code ignored;
        std::filesystem::current_path(m_previous, ignored);
    }
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;

private:
    std::filesystem::path m_previous;
};

// No program opens what has no type of its own for as long as this lives.
class NoFallbackOpener {
public:
    explicit NoFallbackOpener(FileFixture& fixture) : m_fixture(fixture) {
        m_fixture.SetFallbackOpenerPresent(false);
    }
    ~NoFallbackOpener() { m_fixture.SetFallbackOpenerPresent(true); }
    NoFallbackOpener(const NoFallbackOpener&) = delete;
    NoFallbackOpener& operator=(const NoFallbackOpener&) = delete;

private:
    FileFixture& m_fixture;
};

// A trapped error as text: the number alone on the first line, the line end, the
// description. kAnyHresult takes any negative number with a description that is not empty;
// any other number must be it, with the platform's own description of it.
inline testing::AssertionResult IsErrorText(FileFixture& fixture, const std::string& text,
                                            int32_t expected, const std::string& lineEnd) {
    const std::regex form("(-?[0-9]+)" + lineEnd + "([^\r\n].*)", std::regex::extended);
    std::smatch parts;
    if (!std::regex_match(text, parts, form)) {
        return testing::AssertionFailure() << "not number, line end, description: [" << text << "]";
    }
    if (expected == kAnyHresult) {
        if (std::stoll(parts[1].str()) >= 0) {
            return testing::AssertionFailure() << "a failure's HRESULT is negative: " << text;
        }
        return testing::AssertionSuccess();
    }
    const std::string wanted =
        std::to_string(expected) + lineEnd + fixture.ErrorDescription(expected);
    if (text != wanted) {
        return testing::AssertionFailure() << "[" << text << "] is not [" << wanted << "]";
    }
    return testing::AssertionSuccess();
}

inline std::string Describe(const std::vector<SeenBox>& boxes) {
    std::string text;
    for (const SeenBox& box : boxes) {
        text += "[" + box.title + ": " + box.text + "] ";
    }
    return text;
}

// --- The suite each platform instantiates -----------------------------------------------------

template <class Fixture>
class FileUtilityContract : public testing::Test {
    static_assert(std::is_base_of_v<FileFixture, Fixture>);

protected:
    void SetUp() override { ASSERT_FALSE(fixture.Folder().empty()); }

    Fixture fixture;
};

TYPED_TEST_SUITE_P(FileUtilityContract);

// --- clsFile ------------------------------------------------------------------------------

TYPED_TEST_P(FileUtilityContract, ExistFile) {
    FileFixture& fixture = this->fixture;
    ASSERT_NO_FATAL_FAILURE(LayOut(fixture, kExistFileLayout));
    for (const ExistFileCase& c : kExistFileCases) {
        SCOPED_TRACE(c.name);
        const std::string path = Spell(fixture, c.path);
        EXPECT_EQ(fixture.File().F_ExistFile(path), c.expected.On(fixture.Side())) << path;
    }
}

// A file deeper than Windows' MAX_PATH (260 characters) is found like any other: the whole
// path reaches the query, not a cut copy of it.
TYPED_TEST_P(FileUtilityContract, ExistFileTakesAPathLongerThanMaxPathWhole) {
    FileFixture& fixture = this->fixture;
    std::string deep = fixture.Folder();
    size_t characters = NativePath(deep).native().size();
    std::string segment;
    for (int i = 0; i < 40; ++i) {
        segment += "長";
    }
    while (characters < 300) {
        deep += fixture.Separator() + segment;
        characters += 41;
    }
    const std::string target = deep + fixture.Separator() + "ファイル.txt";
    ASSERT_TRUE(fixture.MakeFile(target, "deep"));

    EXPECT_EQ(fixture.File().F_ExistFile(target), -1);
    EXPECT_EQ(fixture.File().F_ExistFile(deep), 0) << "a folder";
    EXPECT_EQ(fixture.File().F_ExistFile(deep + fixture.Separator() + "ファイル.tx"), 0)
        << "one character short";
}

// Each selector gives the count the system reports, as ten-thousandths. Other programs write
// to the same disks, so the counts are compared only when the system's answer held still.
TYPED_TEST_P(FileUtilityContract, DiskFreeSpaceGivesTheSystemsCounts) {
    FileFixture& fixture = this->fixture;
    const std::string japanese = Spell(fixture, "@/容量");
    ASSERT_TRUE(fixture.MakeFolder(japanese));
    for (const std::string& path : {fixture.Folder(), fixture.RootOf(fixture.Folder()), japanese}) {
        SCOPED_TRACE(path);
        bool compared = false;
        for (int attempt = 0; attempt < 20 && !compared; ++attempt) {
            const std::optional<DiskCounts> before = fixture.SystemDiskCounts(path);
            ASSERT_TRUE(before.has_value());
            Amount ours[3];
            for (int16_t sw = 0; sw < 3; ++sw) {
                ours[sw] = fixture.File().F_GetDiskFreeSpace2(path, sw);
            }
            const std::optional<DiskCounts> after = fixture.SystemDiskCounts(path);
            ASSERT_TRUE(after.has_value());
            if (before->freeToCaller != after->freeToCaller ||
                before->totalFree != after->totalFree || before->total != after->total) {
                continue;
            }
            compared = true;
            ASSERT_GT(before->total, 0u);
            const uint64_t counts[3] = {before->total, before->freeToCaller, before->totalFree};
            for (int16_t sw = 0; sw < 3; ++sw) {
                SCOPED_TRACE(testing::Message() << "Sw " << sw);
                EXPECT_EQ(ours[sw].tenThousandths,
                          static_cast<int64_t>(counts[sw]) * Amount::kScale);
            }
            // What this user may still write is never more than what is free in all.
            EXPECT_LE(ours[1].tenThousandths, ours[2].tenThousandths);
            EXPECT_LE(ours[2].tenThousandths, ours[0].tenThousandths);
        }
        EXPECT_TRUE(compared) << "the free space never held still";
    }
}

TYPED_TEST_P(FileUtilityContract, DiskFreeSpaceSentinels) {
    FileFixture& fixture = this->fixture;
    for (const DiskSpaceCase& c : kDiskSpaceCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fixture.File().F_GetDiskFreeSpace2(Spell(fixture, c.path), c.sw).tenThousandths,
                  Amount::Whole(c.expectedWhole).tenThousandths);
    }
}

TYPED_TEST_P(FileUtilityContract, FindDialogShowsTheFolder) {
    FileFixture& fixture = this->fixture;
    const std::string target = Spell(fixture, "@/検索 フォルダ-") + fixture.UniqueTag();
    ASSERT_TRUE(fixture.MakeFolder(target));
    EXPECT_EQ(fixture.File().F_OpenFindDialog(nullptr, target), "");
    EXPECT_TRUE(fixture.WaitUntilFolderShown(target));
}

TYPED_TEST_P(FileUtilityContract, FindDialogFailures) {
    FileFixture& fixture = this->fixture;
    ASSERT_NO_FATAL_FAILURE(LayOut(fixture, kFindDialogLayout));
    for (const FindDialogCase& c : kFindDialogCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fixture.File().F_OpenFindDialog(nullptr, Spell(fixture, c.folder)),
                  c.expected.On(fixture.Side()));
    }
}

// --- clsFileExe: documents and their programs ------------------------------------------------

TYPED_TEST_P(FileUtilityContract, ExecuteFileRelationOpensTheDocument) {
    FileFixture& fixture = this->fixture;
    for (const char* stem : {"Readme-", "ドキュメント 1-"}) {
        SCOPED_TRACE(stem);
        const std::string document = Spell(fixture, "@/") + stem + fixture.UniqueTag() + ".txt";
        ASSERT_TRUE(fixture.MakeFile(document, "opened by the test"));
        EXPECT_EQ(fixture.Exe().F_ExecuteFileRelation(document), "");
        EXPECT_TRUE(fixture.WaitUntilOpened(document));
    }
    // A relative path is read from the current folder.
    const std::string name = "相対-" + fixture.UniqueTag() + ".txt";
    const std::string relative = Spell(fixture, "@/") + name;
    ASSERT_TRUE(fixture.MakeFile(relative, "relative"));
    {
        const CurrentFolder current(fixture.Folder());
        EXPECT_EQ(fixture.Exe().F_ExecuteFileRelation(name), "");
    }
    EXPECT_TRUE(fixture.WaitUntilOpened(relative));
}

TYPED_TEST_P(FileUtilityContract, ExecuteFileRelationFailures) {
    FileFixture& fixture = this->fixture;
    ASSERT_NO_FATAL_FAILURE(LayOut(fixture, kOpenLayout));
    for (const OpenCase& c : kExecuteFileRelationCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fixture.Exe().F_ExecuteFileRelation(Spell(fixture, c.path)),
                  c.expected.On(fixture.Side()));
    }
    // A type no program takes.
    const std::string document = Spell(fixture, "@/document.pendrel-unknown");
    ASSERT_TRUE(fixture.MakeFile(document, "\x01\x02\x03\x04"));
    const NoFallbackOpener none(fixture);
    EXPECT_EQ(fixture.Exe().F_ExecuteFileRelation(document), kNoAssociation);
}

TYPED_TEST_P(FileUtilityContract, OpenBrowserFailures) {
    FileFixture& fixture = this->fixture;
    // Not where a name without a scheme is read from.
    const CurrentFolder current(fixture.Folder());
    for (const OpenCase& c : kOpenBrowserCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fixture.Exe().F_OpenBrowser(nullptr, Spell(fixture, c.path)),
                  c.expected.On(fixture.Side()));
    }
}

TYPED_TEST_P(FileUtilityContract, GetPathWithRelation) {
    FileFixture& fixture = this->fixture;
    ASSERT_NO_FATAL_FAILURE(LayOut(fixture, kRelationLayout));
    EXPECT_EQ(fixture.Exe().F_GetPathWithRelation(Spell(fixture, "@/メモ.txt")),
              fixture.ProgramForTextDocuments());
    for (const std::string_view spelled : kNoProgramPaths) {
        SCOPED_TRACE(std::string(spelled.substr(0, 40)).c_str());
        EXPECT_EQ(fixture.Exe().F_GetPathWithRelation(Spell(fixture, spelled)), "");
    }
}

// --- clsFileExe: copy and delete through the shell --------------------------------------------

// A copy holds the source's bytes and its time of last change, beside a source that stays.
inline void ExpectCopied(FileFixture& fixture, const std::string& source, const std::string& copy,
                         std::string_view contents) {
    EXPECT_EQ(fixture.ReadFile(copy), std::string(contents)) << copy;
    EXPECT_EQ(fixture.ReadFile(source), std::string(contents)) << "the source stays";
    std::error_code error;
    EXPECT_EQ(std::filesystem::last_write_time(NativePath(copy), error),
              std::filesystem::last_write_time(NativePath(source), error));
}

TYPED_TEST_P(FileUtilityContract, FileCopyCopies) {
    FileFixture& fixture = this->fixture;
    const std::string target = Spell(fixture, "@/コピー先");
    ASSERT_TRUE(fixture.MakeFolder(target));
    for (const std::string name : {"copy.dat", "複写する名前.dat"}) {
        SCOPED_TRACE(name);
        const std::string source = Spell(fixture, "@/") + name;
        const std::string contents = "contents of " + name;
        ASSERT_TRUE(fixture.MakeFile(source, contents));
        std::filesystem::last_write_time(
            NativePath(source),
            std::filesystem::last_write_time(NativePath(source)) - std::chrono::hours(30));
        const auto boxes = fixture.WatchBoxes({});
        EXPECT_EQ(fixture.Exe().F_FileCopy(nullptr, source, target), 0);
        ExpectCopied(fixture, source, target + fixture.Separator() + name, contents);
        EXPECT_TRUE(boxes->Seen().empty()) << Describe(boxes->Seen());
    }
    const std::string copy = Spell(fixture, "@/copy.dat");
    const std::string japanese = Spell(fixture, "@/複写する名前.dat");
    {
        SCOPED_TRACE("to a new name, the folders on the way made as the shell makes them");
        const std::string renamed = Spell(fixture, "@/new/deeper/renamed.dat");
        const auto boxes = fixture.WatchBoxes({});
        EXPECT_EQ(fixture.Exe().F_FileCopy(nullptr, copy, renamed), 0);
        ExpectCopied(fixture, copy, renamed, "contents of copy.dat");
        EXPECT_TRUE(boxes->Seen().empty()) << Describe(boxes->Seen());
    }
    {
        SCOPED_TRACE("several names joined by one NUL go into a folder, made for them");
        const std::string several = Spell(fixture, "@/several");
        const auto boxes = fixture.WatchBoxes({});
        EXPECT_EQ(fixture.Exe().F_FileCopy(nullptr, copy + '\0' + japanese, several), 0);
        ExpectCopied(fixture, copy, Spell(fixture, "@/several/copy.dat"), "contents of copy.dat");
        ExpectCopied(fixture, japanese, Spell(fixture, "@/several/複写する名前.dat"),
                     "contents of 複写する名前.dat");
        EXPECT_TRUE(boxes->Seen().empty()) << Describe(boxes->Seen());
    }
    {
        SCOPED_TRACE("an empty destination is the current folder");
        const std::string current = Spell(fixture, "@/current");
        ASSERT_TRUE(fixture.MakeFolder(current));
        const CurrentFolder inside(current);
        EXPECT_EQ(fixture.Exe().F_FileCopy(nullptr, copy, ""), 0);
        ExpectCopied(fixture, copy, Spell(fixture, "@/current/copy.dat"), "contents of copy.dat");
    }
}

TYPED_TEST_P(FileUtilityContract, FileCopyOverAnExistingFileAsksFirst) {
    FileFixture& fixture = this->fixture;
    const std::string source = Spell(fixture, "@/same.txt");
    const std::string target = Spell(fixture, "@/target");
    const std::string existing = Spell(fixture, "@/target/same.txt");
    ASSERT_TRUE(fixture.MakeFile(source, "new"));
    ASSERT_TRUE(fixture.MakeFile(existing, "old"));
    for (const ReplaceCase& c : kReplaceCases) {
        SCOPED_TRACE(c.left);
        const auto boxes = fixture.WatchBoxes({c.answer});
        EXPECT_EQ(fixture.Exe().F_FileCopy(nullptr, source, target), c.expected.On(fixture.Side()));
        EXPECT_EQ(fixture.ReadFile(existing), std::string(c.left));
        const std::vector<SeenBox> seen = boxes->Seen();
        ASSERT_EQ(seen.size(), 1u) << Describe(seen);
        EXPECT_NE(std::find(seen[0].buttons.begin(), seen[0].buttons.end(), Answer::kYes),
                  seen[0].buttons.end());
        EXPECT_NE(std::find(seen[0].buttons.begin(), seen[0].buttons.end(), Answer::kNo),
                  seen[0].buttons.end());
        if (kQuestionTextRead.On(fixture.Side())) {
            EXPECT_NE(seen[0].text.find("same.txt"), std::string::npos) << seen[0].text;
        }
    }
}

TYPED_TEST_P(FileUtilityContract, FileCopyFailures) {
    FileFixture& fixture = this->fixture;
    ASSERT_NO_FATAL_FAILURE(LayOut(fixture, kCopyFailureLayout));
    for (const CopyFailureCase& c : kCopyFailureCases) {
        SCOPED_TRACE(c.name);
        const auto boxes = fixture.WatchBoxes({});
        EXPECT_EQ(fixture.Exe().F_FileCopy(nullptr, Spell(fixture, c.from), Spell(fixture, c.to)),
                  c.expected.On(fixture.Side()))
            << Describe(boxes->Seen());
        if (const int questions = kCopyFailureQuestions.On(fixture.Side());
            questions != kTheShellsOwn) {
            EXPECT_EQ(static_cast<int>(boxes->Seen().size()), questions) << Describe(boxes->Seen());
        }
        std::error_code error;
        EXPECT_TRUE(std::filesystem::is_empty(NativePath(Spell(fixture, "@/target")), error))
            << error.message();
        EXPECT_FALSE(fixture.Exists(Spell(fixture, "@/tree/inner/tree")));
        EXPECT_EQ(fixture.ReadFile(Spell(fixture, "@/present.dat")), "present");
    }
}

// What is deleted to the trash can be restored from there: the trash holds its contents and
// where it came from.
TYPED_TEST_P(FileUtilityContract, FileDeleteToTheTrashOrForGood) {
    FileFixture& fixture = this->fixture;
    for (const DeleteCase& c : kDeleteCases) {
        SCOPED_TRACE(c.iFlg);
        const std::string name = "削除 " + std::to_string(c.iFlg) + "-" + fixture.UniqueTag();
        const std::string file = Spell(fixture, "@/") + name;
        const std::string contents = "deleted with iFlg " + std::to_string(c.iFlg);
        ASSERT_TRUE(fixture.MakeFile(file, contents));
        const auto boxes = fixture.WatchBoxes({Answer::kYes});
        EXPECT_EQ(fixture.Exe().F_FileDelete(nullptr, file, c.iFlg), "0");
        EXPECT_FALSE(fixture.Exists(file));
        const std::vector<SeenBox> seen = boxes->Seen();
        ASSERT_EQ(static_cast<int>(seen.size()), c.questions.On(fixture.Side())) << Describe(seen);
        if (!seen.empty() && kQuestionTextRead.On(fixture.Side())) {
            EXPECT_NE(seen[0].text.find(name), std::string::npos) << seen[0].text;
        }
        const std::optional<TrashedItem> trashed = fixture.TakeFromTrash(file);
        EXPECT_EQ(trashed.has_value(), c.trashed);
        if (trashed) {
            EXPECT_EQ(trashed->bytes, contents);
            EXPECT_EQ(trashed->from, file);
        }
    }
}

// One NUL between two names makes a list of two: both go in one operation, with one
// question where there is one.
TYPED_TEST_P(FileUtilityContract, FileDeleteOfTwoNamesJoinedByOneNul) {
    FileFixture& fixture = this->fixture;
    for (const DeleteCase& c : kDeleteCases) {
        SCOPED_TRACE(c.iFlg);
        const std::string tag = std::to_string(c.iFlg) + "-" + fixture.UniqueTag();
        const std::string first = Spell(fixture, "@/first-") + tag;
        const std::string second = Spell(fixture, "@/二番目-") + tag;
        const std::string bystander = Spell(fixture, "@/third-") + tag;
        for (const std::string& path : {first, second, bystander}) {
            ASSERT_TRUE(fixture.MakeFile(path, "pendrel"));
        }
        std::string names = first;
        names.push_back('\0');
        names += second;
        const auto boxes = fixture.WatchBoxes({Answer::kYes});
        EXPECT_EQ(fixture.Exe().F_FileDelete(nullptr, names, c.iFlg), "0");
        EXPECT_FALSE(fixture.Exists(first));
        EXPECT_FALSE(fixture.Exists(second));
        EXPECT_TRUE(fixture.Exists(bystander));
        const std::vector<SeenBox> seen = boxes->Seen();
        ASSERT_EQ(static_cast<int>(seen.size()), c.questions.On(fixture.Side())) << Describe(seen);
        if (!seen.empty() && kQuestionTextRead.On(fixture.Side())) {
            EXPECT_NE(seen[0].text.find('2'), std::string::npos) << seen[0].text;
        }
        EXPECT_EQ(fixture.TakeFromTrash(first).has_value(), c.trashed);
        EXPECT_EQ(fixture.TakeFromTrash(second).has_value(), c.trashed);
    }
}

TYPED_TEST_P(FileUtilityContract, FileDeleteThatTheUserDeclinesDeletesNothing) {
    FileFixture& fixture = this->fixture;
    const std::string file = Spell(fixture, "@/keep.txt");
    ASSERT_TRUE(fixture.MakeFile(file, "keep"));
    const auto boxes = fixture.WatchBoxes({Answer::kNo});
    EXPECT_EQ(fixture.Exe().F_FileDelete(nullptr, file, 1), kDeclinedDelete.On(fixture.Side()));
    EXPECT_EQ(fixture.ReadFile(file), "keep");
    EXPECT_EQ(boxes->Seen().size(), 1u) << Describe(boxes->Seen());
}

TYPED_TEST_P(FileUtilityContract, FileDeleteFailures) {
    FileFixture& fixture = this->fixture;
    const std::string canary = Spell(fixture, "@/canary.dat");
    const CurrentFolder current(fixture.Folder());
    for (const DeleteFailureCase& c : kDeleteFailureCases) {
        SCOPED_TRACE(c.name);
        for (const int16_t iFlg : {int16_t{0}, int16_t{1}}) {
            SCOPED_TRACE(iFlg);
            ASSERT_TRUE(fixture.MakeFile(canary, "canary"));
            const auto boxes = fixture.WatchBoxes({});
            EXPECT_EQ(fixture.Exe().F_FileDelete(nullptr, Spell(fixture, c.files), iFlg),
                      c.expected);
            EXPECT_EQ(fixture.ReadFile(canary).has_value(), c.canaryStays.On(fixture.Side()));
            if (const int questions = c.questions.On(fixture.Side()); questions != kTheShellsOwn) {
                EXPECT_EQ(static_cast<int>(boxes->Seen().size()), questions)
                    << Describe(boxes->Seen());
            }
            fixture.TakeFromTrash(canary);
        }
    }
}

// --- clsFileExe: shortcuts ------------------------------------------------------------------

// Each shortcut F_CreateLNK writes leads to its target, read by the platform's own means
// and, where the platform's shortcut object reads targets at all, by F_GetPathFromLNK.
inline void ExpectWrittenLinks(FileFixture& fixture, bool readBack) {
    for (const WrittenLink& c : kWrittenLinks) {
        SCOPED_TRACE(c.name);
        const std::string target = Spell(fixture, c.target);
        const std::string link = Spell(fixture, c.link);
        ASSERT_TRUE(c.folder ? fixture.MakeFolder(target) : fixture.MakeFile(target, "target"));
        const auto boxes = fixture.WatchBoxes({});
        EXPECT_EQ(fixture.Exe().F_CreateLNK(target, link), "");
        EXPECT_EQ(fixture.LinkTarget(link), target);
        if (readBack) {
            EXPECT_EQ(fixture.Exe().F_GetPathFromLNK(link, 0), target);
        }
        EXPECT_TRUE(boxes->Seen().empty()) << Describe(boxes->Seen());
    }
    // An existing shortcut is pointed somewhere else. (Where a relative target leads is the
    // shortcut object's to say: Wine's reads it from the Desktop folder, the Linux class
    // from the current folder; the Linux tests hold that.)
    const std::string other = Spell(fixture, "@/other.txt");
    ASSERT_TRUE(fixture.MakeFile(other, "other"));
    const std::string link = Spell(fixture, "@/link|");
    EXPECT_EQ(fixture.Exe().F_CreateLNK(other, link), "");
    EXPECT_EQ(fixture.LinkTarget(link), other);
    if (readBack) {
        EXPECT_EQ(fixture.Exe().F_GetPathFromLNK(link, 0), other);
    }
}

TYPED_TEST_P(FileUtilityContract, CreateLnkWritesAShortcutToTheTarget) {
    ExpectWrittenLinks(this->fixture, false);
}
TYPED_TEST_P(FileUtilityContract, GetPathFromLnkReadsBackWhatCreateLnkWrote) {
    if (!this->fixture.ReadsLinkTargets()) {
        GTEST_SKIP() << "this platform's shortcut object cannot read a target back";
    }
    ExpectWrittenLinks(this->fixture, true);
}

TYPED_TEST_P(FileUtilityContract, CreateLnkFailures) {
    FileFixture& fixture = this->fixture;
    ASSERT_NO_FATAL_FAILURE(LayOut(fixture, kLinkFailureLayout));
    for (const LinkFailureCase& c : kLinkFailureCases) {
        SCOPED_TRACE(c.name);
        const std::string target = Spell(fixture, c.target);
        const std::string link = Spell(fixture, c.link);
        const std::optional<std::string> before = fixture.ReadFile(link);
        const auto boxes = fixture.WatchBoxes({});
        const std::string result = fixture.Exe().F_CreateLNK(target, link);
        if (const std::optional<int32_t> error = c.error.On(fixture.Side())) {
            EXPECT_TRUE(IsErrorText(fixture, result, *error, "\r\n"));
            EXPECT_EQ(fixture.ReadFile(link), before) << "whatever stood there stays";
        } else {
            EXPECT_EQ(result, "");
            EXPECT_TRUE(fixture.Exists(link));
            if (!target.empty()) {
                EXPECT_EQ(fixture.LinkTarget(link), target);
            }
        }
        EXPECT_TRUE(boxes->Seen().empty()) << "the error comes back as text only";
    }
    EXPECT_FALSE(fixture.Exists(Spell(fixture, "@/no-such-folder")));
}

TYPED_TEST_P(FileUtilityContract, GetPathFromLnkFailures) {
    FileFixture& fixture = this->fixture;
    ASSERT_NO_FATAL_FAILURE(LayOut(fixture, kLinkReadFailureLayout));
    for (const LinkReadFailureCase& c : kLinkReadFailureCases) {
        SCOPED_TRACE(c.name);
        const auto boxes = fixture.WatchBoxes({Answer::kOk});
        EXPECT_EQ(fixture.Exe().F_GetPathFromLNK(Spell(fixture, c.path), c.bErrDisp), "");
        const std::vector<SeenBox> seen = boxes->Seen();
        if (c.bErrDisp != -1) {
            EXPECT_TRUE(seen.empty()) << Describe(seen);
            continue;
        }
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].title, "ペンドレル");
        EXPECT_TRUE(IsErrorText(fixture, seen[0].text, c.error.On(fixture.Side()), "\n"));
        EXPECT_EQ(seen[0].buttons, std::vector<Answer>{Answer::kOk});
        EXPECT_TRUE(seen[0].warning);
    }
}

// --- clsFileExe: property sheets and programs -------------------------------------------------

TYPED_TEST_P(FileUtilityContract, ShowPropetyFailures) {
    FileFixture& fixture = this->fixture;
    for (const std::string_view spelled : kNoPropertyPaths) {
        const std::string file = Spell(fixture, spelled);
        SCOPED_TRACE(file.substr(0, 60));
        const auto boxes = fixture.WatchBoxes({});
        EXPECT_EQ(fixture.Exe().F_ShowPropety(file, nullptr), file + std::string(kNoPropertySheet));
        EXPECT_TRUE(boxes->Seen().empty()) << "the shell was asked to show no error of its own";
    }
}

TYPED_TEST_P(FileUtilityContract, ShellWaitProcessWaitsForTheEnd) {
    FileFixture& fixture = this->fixture;
    using Clock = std::chrono::steady_clock;
    for (const WaitCase& c : kWaitCases) {
        SCOPED_TRACE(c.name);
        const std::string marker = Spell(fixture, c.marker);
        const auto start = Clock::now();
        EXPECT_EQ(fixture.Exe().F_ShellWaitProcess(fixture.SleeperCommand(c.milliseconds, marker)),
                  0);
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        // The program writes the file as its last act: it is there the moment the wait ends.
        EXPECT_TRUE(fixture.Exists(marker));
        EXPECT_GE(elapsed, c.milliseconds);
        EXPECT_LT(elapsed, c.milliseconds + 3000);
    }
}

TYPED_TEST_P(FileUtilityContract, ShellWaitProcessStartFailures) {
    FileFixture& fixture = this->fixture;
    ASSERT_NO_FATAL_FAILURE(LayOut(fixture, kStartFailureLayout));
    for (const StartFailureCase& c : kStartFailureCases) {
        SCOPED_TRACE(c.name);
        try {
            fixture.Exe().F_ShellWaitProcess(Spell(fixture, c.command));
            ADD_FAILURE() << "no error";
        } catch (const ProgramStartError& error) {
            EXPECT_NE(error.Number(), 0);
            if (const int32_t expected = c.error.On(fixture.Side()); expected != 0) {
                EXPECT_EQ(error.Number(), expected);
            }
            EXPECT_EQ(error.what(), fixture.ErrorDescription(error.Number()));
            EXPECT_STRNE(error.what(), "");
        }
    }
}

REGISTER_TYPED_TEST_SUITE_P(
    FileUtilityContract, ExistFile, ExistFileTakesAPathLongerThanMaxPathWhole,
    DiskFreeSpaceGivesTheSystemsCounts, DiskFreeSpaceSentinels, FindDialogShowsTheFolder,
    FindDialogFailures, ExecuteFileRelationOpensTheDocument, ExecuteFileRelationFailures,
    OpenBrowserFailures, GetPathWithRelation, FileCopyCopies, FileCopyOverAnExistingFileAsksFirst,
    FileCopyFailures, FileDeleteToTheTrashOrForGood, FileDeleteOfTwoNamesJoinedByOneNul,
    FileDeleteThatTheUserDeclinesDeletesNothing, FileDeleteFailures,
    CreateLnkWritesAShortcutToTheTarget, GetPathFromLnkReadsBackWhatCreateLnkWrote,
    CreateLnkFailures, GetPathFromLnkFailures, ShowPropetyFailures, ShellWaitProcessWaitsForTheEnd,
    ShellWaitProcessStartFailures);

}  // namespace pendrel::file_cases
