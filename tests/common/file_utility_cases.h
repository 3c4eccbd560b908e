// What clsFile and clsFileExe give back and leave behind, as tables of cases that both
// implementations pass: the Win32 classes under Wine against the real shell, the Linux
// classes natively against a private desktop. The same texts, codes and sentinels, and the
// same files on disk afterwards; where a platform answers otherwise in a way the classes
// pass on unchanged (the shell's own codes and questions), the row says both.
//
// A FileFixture of each platform makes what a case starts from and reads what the shell did.
// Portable on purpose: no platform headers, only the standard library and the core.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/amount.h"
#include "core/ports/file.h"
#include "core/ports/file_exe.h"

namespace pendrel::file_cases {

using namespace std::string_view_literals;

enum class Platform { kWin32, kLinux };

// One expectation for both implementations, or one each where the platforms answer apart.
template <class T>
struct PerSide {
    T onWin32;
    T onLinux;
    constexpr const T& On(Platform side) const {
        return side == Platform::kWin32 ? onWin32 : onLinux;
    }
};

template <class T>
constexpr PerSide<T> Same(T value) {
    return {value, value};
}

template <class T>
constexpr PerSide<T> Apart(T onWin32, T onLinux) {
    return {onWin32, onLinux};
}

// --- What each platform provides ---------------------------------------------------------

enum class Answer { kOk, kYes, kNo, kCancel, kOther };

// A box or dialog of the test's own process, as a user saw it.
struct SeenBox {
    std::string title;
    std::string text;             // its texts, lines joined by "\n"
    std::vector<Answer> buttons;  // its buttons in Answer's order, kOther for each other one
    bool warning = false;         // it showed the warning (exclamation-mark) icon
};

// Answers the boxes that calls open while it lives: the given answers in turn, then the
// platform's way out of any further box. It notes every box it saw.
class BoxWatch {
public:
    virtual ~BoxWatch() = default;
    virtual std::vector<SeenBox> Seen() = 0;
};

// What the desktop's trash keeps of something put there.
struct TrashedItem {
    std::string bytes;  // a file's contents
    std::string from;   // where the trash says it came from
};

// Each platform's test implements this: it makes what a case starts from, stands in for the
// desktop's programs and reads what the shell did. Paths are UTF-8, as the classes take them.
class FileFixture {
public:
    virtual ~FileFixture() = default;

    virtual Platform Side() const = 0;
    virtual clsFile& File() = 0;
    virtual clsFileExe& Exe() = 0;

    // A private folder for this test, removed with everything in it afterwards; empty when
    // it could not be made.
    virtual std::string Folder() const = 0;
    virtual char Separator() const = 0;
    // A text that no earlier run used (the shell and its programs outlive a test).
    virtual std::string UniqueTag() = 0;

    // A file with these bytes, the folders on its way made first.
    virtual bool MakeFile(const std::string& path, std::string_view bytes) = 0;
    // A file that is read-only and, where the platform has those, hidden and a system file.
    virtual bool MakeHiddenReadOnlyFile(const std::string& path) = 0;
    // A folder, with the folders on its way.
    virtual bool MakeFolder(const std::string& path) = 0;
    // The platform's shortcut to `target` at `path`, made by the platform's own means rather
    // than by the class under test.
    virtual bool MakeLink(const std::string& target, const std::string& path) = 0;
    // What a shortcut file's name ends in.
    virtual std::string LinkSuffix() const = 0;

    // The bytes of a file; nothing when there is no file of that name.
    virtual std::optional<std::string> ReadFile(const std::string& path) = 0;
    // Whether anything of that name is there (a shortcut to nothing included).
    virtual bool Exists(const std::string& path) = 0;
    // The target a shortcut holds, read by the platform's own means.
    virtual std::string LinkTarget(const std::string& path) = 0;
    // Whether the platform's shortcut object can read a target back at all.
    virtual bool ReadsLinkTargets() = 0;
    // Finds what the trash keeps of `path` and takes it out again, so that nothing piles up.
    virtual std::optional<TrashedItem> TakeFromTrash(const std::string& path) = 0;

    // The disk's three counts as the system itself reports them.
    virtual std::optional<DiskCounts> SystemDiskCounts(const std::string& path) = 0;
    // The root folder of the disk that holds `path`.
    virtual std::string RootOf(const std::string& path) = 0;

    // The program that the desktop opens text documents (".txt") with, as a full path.
    virtual std::string ProgramForTextDocuments() = 0;
    // Whether the document reached the program the desktop opens it with, within seconds
    // (and sees that program closed again).
    virtual bool WaitUntilOpened(const std::string& path) = 0;
    // Whether the desktop showed the folder in a window of its own, within seconds (closed
    // again afterwards).
    virtual bool WaitUntilFolderShown(const std::string& path) = 0;
    // Takes away every program that could open a document of a type without one (and gives
    // them back); a platform where such a type already finds none has nothing to do.
    virtual void SetFallbackOpenerPresent(bool present) = 0;

    virtual std::unique_ptr<BoxWatch> WatchBoxes(std::vector<Answer> answers) = 0;

    // A command line that starts a program which sleeps `milliseconds`, then writes `marker`
    // as its last act.
    virtual std::string SleeperCommand(int milliseconds, const std::string& marker) = 0;
    // The platform's description of one of its error numbers.
    virtual std::string ErrorDescription(int32_t number) = 0;
};

// --- The cases ----------------------------------------------------------------------------
//
// A path as a row spells it: "@" stands for the test's private folder, every "/" for the
// platform's separator and "|" for what a shortcut file's name ends in there; the rest
// stands as it is ("" is the empty text). Each table's rows work on what its layout made.

struct Made {
    enum Kind { kFile, kHiddenReadOnlyFile, kFolder, kLink };
    Kind kind;
    std::string_view path;
    std::string_view text = {};  // a file's bytes ("pendrel" when none), a link's target
};

// "@/" and a name of 700 characters: past every buffer and every name length.
inline constexpr auto kLongNameBytes = [] {
    std::array<char, 2 + 700 + 4> bytes{};
    bytes[0] = '@';
    bytes[1] = '/';
    for (size_t i = 2; i < 2 + 700; ++i) {
        bytes[i] = 'x';
    }
    bytes[702] = '.';
    bytes[703] = 't';
    bytes[704] = 'x';
    bytes[705] = 't';
    return bytes;
}();
inline constexpr std::string_view kLongName{kLongNameBytes.data(), kLongNameBytes.size()};

// --- clsFile ---

// F_ExistFile: -1 for an existing file that is not a folder; 0 for everything else.
struct ExistFileCase {
    const char* name;
    std::string_view path;
    PerSide<int16_t> expected;
};

inline constexpr Made kExistFileLayout[] = {
    {Made::kFile, "@/plain.txt"},
    {Made::kHiddenReadOnlyFile, "@/.hidden.txt"},
    {Made::kFile, "@/読んでね.txt"},
    {Made::kFolder, "@/資料"},
    {Made::kLink, "@/to-file|", "@/plain.txt"},
    {Made::kLink, "@/to-folder|", "@/資料"},
    {Made::kLink, "@/dangling|", "@/missing.txt"},
};

inline constexpr ExistFileCase kExistFileCases[] = {
    {"plain file", "@/plain.txt", Same<int16_t>(-1)},
    {"read-only hidden file", "@/.hidden.txt", Same<int16_t>(-1)},
    {"Japanese file name", "@/読んでね.txt", Same<int16_t>(-1)},
    {"folder", "@", Same<int16_t>(0)},
    {"folder with a trailing separator", "@/", Same<int16_t>(0)},
    {"Japanese folder", "@/資料", Same<int16_t>(0)},
    {"missing file", "@/missing.txt", Same<int16_t>(0)},
    {"missing folder on the path", "@/missing/plain.txt", Same<int16_t>(0)},
    {"empty", "", Same<int16_t>(0)},
    // A separator after a file's name asks for a folder of that name: there is none.
    {"file with a trailing separator", "@/plain.txt/", Same<int16_t>(0)},
    // Wildcards are names like any other: the attribute query matches none of them.
    {"wildcard", "@/*.txt", Same<int16_t>(0)},
    {"question mark", "@/plai?.txt", Same<int16_t>(0)},
    // A name with a NUL inside names nothing: the part before the NUL must not answer.
    {"NUL after an existing file", "@/plain.txt\0junk"sv, Same<int16_t>(0)},
    // A shortcut is a file of its own on Windows; a symbolic link is what it leads to.
    {"link to a file", "@/to-file|", Same<int16_t>(-1)},
    {"link to a folder", "@/to-folder|", Apart<int16_t>(-1, 0)},
    {"link to nothing", "@/dangling|", Apart<int16_t>(-1, 0)},
};

// F_GetDiskFreeSpace2's sentinels: -1 when the query fails (before the selector is looked
// at), 0 for a selector outside 0 to 2.
struct DiskSpaceCase {
    const char* name;
    std::string_view path;
    int16_t sw;
    int64_t expectedWhole;
};

inline constexpr DiskSpaceCase kDiskSpaceCases[] = {
    {"missing folder, Sw 0", "@/missing", 0, -1},
    {"missing folder, Sw 2", "@/missing", 2, -1},
    {"missing folder, Sw 3", "@/missing", 3, -1},
    {"empty", "", 1, -1},
    {"NUL inside", "@\0/missing"sv, 0, -1},
    {"Sw 3", "@", 3, 0},
    {"Sw -1", "@", -1, 0},
    {"Sw 32767", "@", 32767, 0},
};

// F_OpenFindDialog of what cannot be searched: the search window's message table for the
// shell's code. Wine's shell gives "file not found" (2) for a path through a file, where
// the Linux class says the path is not found (3).
struct FindDialogCase {
    const char* name;
    std::string_view folder;
    PerSide<std::string_view> expected;
};

inline constexpr std::string_view kFindNotFound = "ファイルが見つかりません。";

inline constexpr Made kFindDialogLayout[] = {{Made::kFile, "@/file.txt"}};

inline constexpr FindDialogCase kFindDialogCases[] = {
    {"missing folder", "@/ない", Same(kFindNotFound)},
    {"missing parent", "@/missing/inner", Same(kFindNotFound)},
    // Wine's shell answers 11 for an empty name, a code without a text of its own.
    {"empty", "", Apart(" 11その他のエラー"sv, kFindNotFound)},
    {"through a file", "@/file.txt/inner",
     Apart(kFindNotFound, "ファイルのパスが見つかりません。"sv)},
    // Searching is a folder's verb: a file has none.
    {"a file", "@/file.txt", Same(" 31その他のエラー"sv)},
    {"NUL after an existing folder", "@\0junk"sv, Same(kFindNotFound)},
};

// --- clsFileExe: documents, addresses and their programs ---

// The shell's error texts for what cannot be opened.
inline constexpr std::string_view kFileNotFound = "ファイルが見つかりません！";
inline constexpr std::string_view kPathNotFound = "パスが見つかりません！";
inline constexpr std::string_view kBadFormat = "不正な形式の実行ファイルです！";
inline constexpr std::string_view kNoAssociation = "関連付けが指定されていません！";

struct OpenCase {
    const char* name;
    std::string_view path;
    PerSide<std::string_view> expected;
};

inline constexpr Made kOpenLayout[] = {{Made::kFile, "@/document.txt"}};

// F_ExecuteFileRelation: "file not found" or "path not found", whichever the shell says;
// Wine's shell says the first for a path through a file or a name too long, where the Linux
// class says the second.
inline constexpr OpenCase kExecuteFileRelationCases[] = {
    {"missing file", "@/missing.txt", Same(kFileNotFound)},
    {"missing folder", "@/no-such-folder/missing.txt", Same(kFileNotFound)},
    {"Japanese", "@/見つからない文書.txt", Same(kFileNotFound)},
    // Wine's shell answers 11 (not a program) for an empty name.
    {"empty", "", Apart(kBadFormat, kFileNotFound)},
    {"through a file", "@/document.txt/inner.txt", Apart(kFileNotFound, kPathNotFound)},
    {"name longer than any", kLongName, Apart(kFileNotFound, kPathNotFound)},
    {"NUL after an existing document", "@/document.txt\0junk"sv, Same(kFileNotFound)},
};

// F_OpenBrowser reads a name without a scheme from the program's folder.
inline constexpr OpenCase kOpenBrowserCases[] = {
    {"a name the program's folder does not hold", "pendrel-missing.html", Same(kFileNotFound)},
    {"empty", "", Apart(kBadFormat, kFileNotFound)},
};

// F_GetPathWithRelation finds nothing: the empty text, never a failure. The layout's bytes
// are ones that no content sniffing takes for text.
inline constexpr Made kRelationLayout[] = {
    {Made::kFile, "@/data.pendrel-unknown", "\x01\x02\x03\x04"},
    {Made::kFile, "@/メモ.txt", "memo"},
};

inline constexpr std::string_view kNoProgramPaths[] = {
    "@/data.pendrel-unknown",  // a type without a program
    "@/missing.txt",           // a document that is not there
    "",                        // nothing
    "@",                       // a folder
    kLongName,
    "@/メモ.txt\0junk"sv,  // no name at all, though a text document stands before the NUL
};

// --- clsFileExe: copy and delete through the shell ---

// The shell's own questions and error boxes, where a row does not count them.
inline constexpr int kTheShellsOwn = -1;

// F_FileCopy of what cannot be copied: the shell's code, and nothing copied. Wine's shell
// reports a copy onto itself, into itself or of a folder onto a file as done, and leaves
// everything as it was; the Linux class gives the shell's own codes for them.
struct CopyFailureCase {
    const char* name;
    std::string_view from;
    std::string_view to;
    PerSide<int32_t> expected;
};

inline constexpr Made kCopyFailureLayout[] = {
    {Made::kFile, "@/present.dat", "present"},
    {Made::kFile, "@/tree/inner/file.dat"},
    {Made::kFolder, "@/target"},
};

inline constexpr CopyFailureCase kCopyFailureCases[] = {
    // Wine's shell answers its "unknown error" for a source that is not there.
    {"missing", "@/missing.dat", "@/target", Apart<int32_t>(0x402, 2)},
    {"one of two missing", "@/present.dat\0@/missing.dat"sv, "@/target", Apart<int32_t>(0x402, 2)},
    {"empty", "", "@/target", Same<int32_t>(5)},
    {"onto itself", "@/present.dat", "@", Apart<int32_t>(0, 0x71)},              // DE_SAMEFILE
    {"folder into itself", "@/tree", "@/tree/inner", Apart<int32_t>(0, 0x76)},   // DE_DESTSUBTREE
    {"folder onto a file", "@/tree", "@/present.dat", Apart<int32_t>(0, 0x7E)},  // DE_FLDDESTISFILE
};
// The Linux class finds each of these before it asks anything.
inline constexpr PerSide<int> kCopyFailureQuestions = Apart(kTheShellsOwn, 0);

// F_FileCopy over a file that is there: the shell asks first, and only Yes replaces it.
// Wine's shell reports a declined replace as done.
struct ReplaceCase {
    Answer answer;
    PerSide<int32_t> expected;
    std::string_view left;  // what the file holds afterwards
};

inline constexpr ReplaceCase kReplaceCases[] = {
    {Answer::kNo, Apart<int32_t>(0, 1223), "old"},  // ERROR_CANCELLED
    {Answer::kYes, Same<int32_t>(0), "new"},
};

// F_FileDelete: iFlg 0 puts what it deletes in the trash, any other value deletes it for
// good. Wine's shell asks before either; the Linux class asks only before it deletes for
// good. Wine's shell draws its question's text itself, where no control holds it, so only
// the Linux question is read.
struct DeleteCase {
    int16_t iFlg;
    bool trashed;
    PerSide<int> questions;  // each answered Yes
};

inline constexpr DeleteCase kDeleteCases[] = {
    {0, true, Apart(1, 0)},
    {1, false, Same(1)},
    {-1, false, Same(1)},
};
inline constexpr PerSide<bool> kQuestionTextRead = Apart(false, true);

// A delete for good that the user declines: nothing goes. Wine's shell reports it as done.
inline constexpr PerSide<std::string_view> kDeclinedDelete = Apart("0"sv, "1223"sv);

// F_FileDelete of what cannot be deleted: the shell's code. Each row has a canary of its
// own beside what it names. Wine's shell asks its own questions first and deletes what it
// can before it meets the missing name; the Linux class checks every name before anything
// goes or anyone is asked.
struct DeleteFailureCase {
    const char* name;
    std::string_view files;
    std::string_view expected;
    PerSide<bool> canaryStays;
    PerSide<int> questions;
};

inline constexpr DeleteFailureCase kDeleteFailureCases[] = {
    {"missing", "@/missing.dat", "2", Same(true), Apart(kTheShellsOwn, 0)},
    {"one of two missing", "@/canary.dat\0@/missing.dat"sv, "2", Apart(false, true),
     Apart(kTheShellsOwn, 0)},
    // The empty text must not stand for the current folder.
    {"empty", "", "5", Same(true), Same(0)},
};

// --- clsFileExe: shortcuts ---

// The shortcuts that F_CreateLNK writes, as the platform itself reads them.
struct WrittenLink {
    const char* name;
    std::string_view target;
    bool folder;  // the target is a folder
    std::string_view link;
};

inline constexpr WrittenLink kWrittenLinks[] = {
    {"ascii", "@/target.txt", false, "@/link|"},
    {"Japanese", "@/日本語の目的地.txt", false, "@/日本語のショートカット|"},
    {"a folder", "@/フォルダ", true, "@/folder link|"},
};

// The shell object's errors are HRESULTs: any negative number, with a description.
inline constexpr int32_t kAnyHresult = 0;

// errno values as Linux numbers them.
inline constexpr int32_t kEnoent = 2;
inline constexpr int32_t kEacces = 13;
inline constexpr int32_t kEexist = 17;
inline constexpr int32_t kEisdir = 21;
inline constexpr int32_t kEinval = 22;
inline constexpr int32_t kEnametoolong = 36;

// F_CreateLNK where no shortcut can be written: the error text (the platform's number,
// CR LF, its description), nothing shown, and whatever stood there untouched. Where the
// platform's shortcut object writes one all the same, the row says so.
struct LinkFailureCase {
    const char* name;
    std::string_view target;
    std::string_view link;
    PerSide<std::optional<int32_t>> error;  // nothing: written, with the empty text
};

constexpr PerSide<std::optional<int32_t>> Refused(int32_t onLinux) {
    return {kAnyHresult, onLinux};
}
// The Win32 shell object writes this shortcut; the Linux class refuses it.
constexpr PerSide<std::optional<int32_t>> WrittenOnWin32(int32_t onLinux) {
    return {std::nullopt, onLinux};
}

inline constexpr Made kLinkFailureLayout[] = {
    {Made::kFile, "@/existing|", "keep me"},
    {Made::kFile, "@/target.txt"},
};

inline constexpr LinkFailureCase kLinkFailureCases[] = {
    {"missing folder", "@/target.txt", "@/no-such-folder/link|", Refused(kEnoent)},
    {"Japanese missing folder", "@/target.txt", "@/無いフォルダ/リンク|", Refused(kEnoent)},
    {"a folder", "@/target.txt", "@", Refused(kEisdir)},
    // A shortcut is a file on Windows, and the shell object writes over a file in its
    // place; a symbolic link does not take a file's place.
    {"an existing file", "@/target.txt", "@/existing|", WrittenOnWin32(kEexist)},
    {"empty", "@/target.txt", "", Refused(kEnoent)},
    // The shell object writes a shortcut to nothing; a symbolic link needs a target.
    {"empty target", "", "@/empty-target|", WrittenOnWin32(kEnoent)},
    {"name longer than any", "@/target.txt", kLongName, Refused(kEnametoolong)},
};

// F_GetPathFromLNK of what is no shortcut: the empty text, and a warning box with the error
// only for bErrDisp -1.
struct LinkReadFailureCase {
    const char* name;
    std::string_view path;
    int16_t bErrDisp;
    PerSide<int32_t> error;
};

inline constexpr Made kLinkReadFailureLayout[] = {{Made::kFile, "@/plain.txt"}};

inline constexpr LinkReadFailureCase kLinkReadFailureCases[] = {
    {"file, -1", "@/plain.txt", -1, Apart(kAnyHresult, kEinval)},
    {"file, 0", "@/plain.txt", 0, Apart(kAnyHresult, kEinval)},
    {"file, 1", "@/plain.txt", 1, Apart(kAnyHresult, kEinval)},
    {"missing, -1", "@/missing|", -1, Apart(kAnyHresult, kEnoent)},
    {"empty, 0", "", 0, Apart(kAnyHresult, kEnoent)},
};

// --- clsFileExe: property sheets and programs ---

// F_ShowPropety of a name that does not exist: the name and why nothing was shown, and no
// dialog from the shell.
inline constexpr std::string_view kNoPropertySheet =
    "のプロパティダイアログが表示できませんでした！";

inline constexpr std::string_view kNoPropertyPaths[] = {
    "@/missing.txt",
    "@/存在しない.txt",
    "",
    kLongName,
};

// F_ShellWaitProcess returns 0 once the started program has ended, and not before.
struct WaitCase {
    const char* name;
    int milliseconds;         // how long the program sleeps
    std::string_view marker;  // what it writes as its last act
};

inline constexpr WaitCase kWaitCases[] = {
    {"two seconds", 2000, "@/ids.txt"},
    {"at once, Japanese argument", 0, "@/識別子.txt"},
};

// F_ShellWaitProcess of what cannot be started: the error reaches the caller with the
// platform's number and its description.
struct StartFailureCase {
    const char* name;
    std::string_view command;
    PerSide<int32_t> error;  // 0: any number but 0
};

inline constexpr Made kStartFailureLayout[] = {{Made::kFile, "@/document.txt"}};

inline constexpr int32_t kErrorFileNotFound = 2;  // ERROR_FILE_NOT_FOUND

inline constexpr StartFailureCase kStartFailureCases[] = {
    {"missing program", "@/missing.exe", Apart(kErrorFileNotFound, kEnoent)},
    {"Japanese missing program", "@/無いプログラム.exe 引数", Apart(kErrorFileNotFound, kEnoent)},
    {"empty", "", Apart(0, kEnoent)},
    {"a folder", "\"@\"", Apart(0, kEacces)},
    {"a document", "\"@/document.txt\"", Apart(0, kEacces)},
};

}  // namespace pendrel::file_cases
