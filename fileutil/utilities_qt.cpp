#include "fileutil/utilities_qt.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

#include <cerrno>
#include <system_error>

#include "fileutil/shell_texts.h"

namespace pendrel {
namespace {

// The shell's codes whose texts say why a document did not open.
constexpr int32_t kFileNotFound = 2;    // SE_ERR_FNF
constexpr int32_t kNoAssociation = 31;  // SE_ERR_NOASSOC

QString ToQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

bool IsRegularFile(std::string_view path) {
    const QFileInfo info(ToQString(path));
    return !path.empty() && info.exists() && info.isFile();
}

// What an operation that Linux does not have yet says about itself.
std::string NotBuiltText() {
    return ErrorText(ENOSYS, std::generic_category().message(ENOSYS));
}

}  // namespace

int16_t QtFile::F_ExistFile(std::string_view sFilePath) {
    return IsRegularFile(sFilePath) ? int16_t{-1} : int16_t{0};
}

// Not built on Linux yet: as if the user cancelled.
std::string QtFile::F_GetFileDialog(int16_t, WindowHandle, std::string_view, std::string_view,
                                    std::string_view, std::string_view, int16_t) {
    return {};
}

// Not built on Linux yet: the search window did not open.
std::string QtFile::F_OpenFindDialog(WindowHandle, std::string_view) {
    return FindDialogText(kNoAssociation);
}

// Not built on Linux yet: the disk cannot be queried.
Amount QtFile::F_GetDiskFreeSpace2(std::string_view, int16_t Sw) {
    return DiskSpaceAmount(false, DiskCounts{}, Sw);
}

// The desktop's program for the file's type (xdg-open) is started; a program that then
// fails to show the file is not seen here.
std::string QtFileExe::F_ExecuteFileRelation(std::string_view sPath) {
    if (!QFileInfo::exists(ToQString(sPath))) {
        return std::string(ShellErrorText(kFileNotFound));
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(ToQString(sPath)))) {
        return std::string(ShellErrorText(kNoAssociation));
    }
    return {};
}

// Not built on Linux yet: nothing copied.
int32_t QtFileExe::F_FileCopy(WindowHandle, std::string_view, std::string_view) {
    return ENOSYS;
}

// Not built on Linux yet: nothing deleted.
std::string QtFileExe::F_FileDelete(WindowHandle, std::string_view, int16_t) {
    return std::to_string(ENOSYS);
}

// Not built on Linux yet: no program found.
std::string QtFileExe::F_GetPathWithRelation(std::string_view) {
    return {};
}

// Not built on Linux yet: no target found.
std::string QtFileExe::F_GetPathFromLNK(std::string_view, int16_t) {
    return {};
}

// Not built on Linux yet: no shortcut written.
std::string QtFileExe::F_CreateLNK(std::string_view, std::string_view) {
    return NotBuiltText();
}

// Not built on Linux yet: the program cannot be started.
int32_t QtFileExe::F_ShellWaitProcess(std::string_view) {
    throw ProgramStartError(ENOSYS, std::generic_category().message(ENOSYS));
}

// Not built on Linux yet: the address was not handed on.
std::string QtFileExe::F_OpenBrowser(WindowHandle, std::string_view) {
    return std::string(ShellErrorText(kNoAssociation));
}

// Not built on Linux yet: no property sheet.
std::string QtFileExe::F_ShowPropety(std::string_view sFileName, WindowHandle) {
    return std::string(sFileName) + "のプロパティダイアログが表示できませんでした！";
}

}  // namespace pendrel
