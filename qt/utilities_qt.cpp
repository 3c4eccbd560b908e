#include "qt/utilities_qt.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <cerrno>
#include <new>
#include <system_error>
#include <vector>

#include "core/file_dialog.h"
#include "core/shell_texts.h"
#include "posix/file_ops_posix.h"
#include "qt/gio_qt.h"
#include "qt/text_qt.h"

namespace pendrel {
namespace {

constexpr char kTitle[] = "ペンドレル";
constexpr char kNoPropertySheet[] = "のプロパティダイアログが表示できませんでした！";

// Shell result codes of the texts these operations give.
constexpr int32_t kFileNotFound = 2;    // SE_ERR_FNF
constexpr int32_t kPathNotFound = 3;    // SE_ERR_PNF
constexpr int32_t kAccessDenied = 5;    // SE_ERR_ACCESSDENIED
constexpr int32_t kNoAssociation = 31;  // SE_ERR_NOASSOC

// The desktop's file manager, as freedesktop.org names it on the session bus.
constexpr char kFileManagerService[] = "org.freedesktop.FileManager1";
constexpr char kFileManagerPath[] = "/org/freedesktop/FileManager1";
constexpr char kFileManagerInterface[] = "org.freedesktop.FileManager1";

QWidget* Owner(WindowHandle window) {
    return window ? static_cast<QWidget*>(window) : QApplication::activeWindow();
}

std::string ErrnoText(int error) {
    return std::generic_category().message(error);
}

// What the shell says when a path to open is not there: the file, the path to it, or no
// access on the way.
int32_t OpenFailureCode(int statError) {
    switch (statError) {
        case ENOENT:
            return kFileNotFound;
        case EACCES:
        case EPERM:
            return kAccessDenied;
        default:
            return kPathNotFound;
    }
}

// A local path as a file: address, relative ones read from `base`.
QUrl LocalUrl(std::string_view path, const QString& base) {
    return QUrl::fromLocalFile(QDir(base).absoluteFilePath(ToQString(path)));
}

// Asks the file manager to act on the items; false when no file manager answered, or it
// answered with an error.
bool CallFileManager(const char* method, const QUrl& item) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return false;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kFileManagerService, kFileManagerPath,
                                                       kFileManagerInterface, method);
    // The items, and no start-up notification of our own.
    call << QStringList{item.toString(QUrl::FullyEncoded)} << QString();
    // The thread waits for the answer, as it waits for the shell on Windows.
    return bus.call(call, QDBus::Block).type() == QDBusMessage::ReplyMessage;
}

// The shell's question before it replaces or destroys something: true for Yes.
bool AskYesNo(WindowHandle owner, const QString& text) {
    QMessageBox box(QMessageBox::Warning, QString::fromUtf8(kTitle), text,
                    QMessageBox::Yes | QMessageBox::No, Owner(owner));
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

// The Windows filter list (description, patterns, each ended by a NUL) as Qt's name filters:
// "description (patterns)", with "*.*" read as Windows reads it, every file.
QStringList NameFilters(std::string_view filter) {
    const std::vector<std::string> texts = SplitNameList(filter);
    QStringList filters;
    for (size_t i = 0; i + 1 < texts.size(); i += 2) {
        QStringList patterns;
        for (const QString& pattern : ToQString(texts[i + 1]).split(u';', Qt::SkipEmptyParts)) {
            const QString trimmed = pattern.trimmed();
            patterns << (trimmed == QStringLiteral("*.*") ? QStringLiteral("*") : trimmed);
        }
        filters << ToQString(texts[i]) + QStringLiteral(" (") + patterns.join(u' ') + u')';
    }
    return filters;
}

// Qt's own file dialog with the rules of the common one: Save also asks for a file that
// exists, as OFN_FILEMUSTEXIST beside OFN_OVERWRITEPROMPT asks, and then confirms replacing
// it (Qt's own question in AnyFile mode).
class CommonFileDialog final : public QFileDialog {
public:
    CommonFileDialog(QWidget* owner, bool saveOfExistingFile)
        : QFileDialog(owner), m_saveOfExistingFile(saveOfExistingFile) {}

    void accept() override {
        if (m_saveOfExistingFile) {
            const QStringList files = selectedFiles();
            if (!files.isEmpty() && !QFileInfo::exists(files.front())) {
                // Qt's own words for it, as its Open dialog says them.
                QMessageBox::warning(this, windowTitle(),
                                     QCoreApplication::translate("QFileDialog",
                                                                 "%1\nFile not found.\nPlease "
                                                                 "verify the correct file name "
                                                                 "was given.")
                                         .arg(QFileInfo(files.front()).fileName()));
                return;
            }
        }
        QFileDialog::accept();
    }

private:
    bool m_saveOfExistingFile;
};

}  // namespace

// --- clsFile ---

int16_t QtFile::F_ExistFile(std::string_view sFilePath) {
    return IsRegularFile(sFilePath) ? int16_t{-1} : int16_t{0};
}

std::string QtFile::F_GetFileDialog(int16_t bOpenFlg, WindowHandle lngHWnd,
                                    std::string_view strFilter, std::string_view strDefDir,
                                    std::string_view sDlgTitle, std::string_view sDefExt,
                                    int16_t bSumFlg) {
    const FileDialogSetup setup = ChooseFileDialog(bOpenFlg, bSumFlg, !sDefExt.empty());
    // Qt's own dialog everywhere: a desktop's native one could not keep these rules.
    CommonFileDialog dialog(static_cast<QWidget*>(lngHWnd), !setup.open);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The list shows the descriptions alone, as Windows shows them.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setAcceptMode(setup.open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    if (!setup.open) {
        dialog.setFileMode(QFileDialog::AnyFile);
    } else {
        dialog.setFileMode(setup.wholeBuffer ? QFileDialog::ExistingFiles
                                             : QFileDialog::ExistingFile);
    }
    if (const QStringList filters = NameFilters(strFilter); !filters.isEmpty()) {
        dialog.setNameFilters(filters);  // the first is chosen, as filter index 1 chooses
    }
    if (!strDefDir.empty()) {
        dialog.setDirectory(ToQString(strDefDir));
    }
    if (!sDlgTitle.empty()) {
        dialog.setWindowTitle(ToQString(sDlgTitle));
    }
    if (setup.useDefaultExt) {
        dialog.setDefaultSuffix(ToQString(sDefExt));
    }
    if (dialog.exec() != QDialog::Accepted) {
        return {};
    }
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty()) {
        return {};
    }
    // What the common dialog leaves in its buffer: one file's full path, or for several the
    // folder and each name, every one ended by a NUL and the list by one more.
    QString buffer;
    if (setup.wholeBuffer && files.size() > 1) {
        const QDir folder = dialog.directory();
        buffer = folder.absolutePath() + QChar(u'\0');
        for (const QString& file : files) {
            buffer += folder.relativeFilePath(file) + QChar(u'\0');
        }
    } else {
        buffer = files.front();
    }
    buffer += QChar(u'\0');
    // A choice that does not fit the buffer fails the dialog there; it fails it here too.
    // Both count UTF-16 characters.
    if (static_cast<size_t>(buffer.size()) > setup.bufferChars) {
        return {};
    }
    buffer.resize(static_cast<qsizetype>(setup.bufferChars), QChar(u'\0'));
    return FileDialogResult(buffer.toStdString(), setup);
}

std::string QtFile::F_OpenFindDialog(WindowHandle, std::string_view sFolder) {
    try {
        if (sFolder.empty()) {
            return FindDialogText(kFileNotFound);
        }
        if (const int error = StatError(sFolder); error != 0) {
            return FindDialogText(ShellCodeFromErrno(error));
        }
        // Searching belongs to folders: a file has no such verb.
        if (!IsFolder(sFolder)) {
            return FindDialogText(kNoAssociation);
        }
        const QUrl folder = LocalUrl(sFolder, QDir::currentPath());
        // The file manager shows the folder, with its search at hand; without one, the
        // desktop opens the folder with whatever it has for folders.
        if (CallFileManager("ShowFolders", folder) || QDesktopServices::openUrl(folder)) {
            return {};
        }
        return FindDialogText(kNoAssociation);
    } catch (const std::bad_alloc&) {
        return ErrorText(ENOMEM, ErrnoText(ENOMEM));
    } catch (const std::system_error& error) {
        return ErrorText(error.code().value(), error.code().message());
    }
}

Amount QtFile::F_GetDiskFreeSpace2(std::string_view sPathName, int16_t Sw) {
    try {
        const std::optional<DiskCounts> counts = QueryDiskCounts(sPathName);
        return DiskSpaceAmount(counts.has_value(), counts.value_or(DiskCounts{}), Sw);
    } catch (...) {
        return Amount{};
    }
}

// --- clsFileExe ---

// xdg-open is started and not waited for; the desktop's own complaint, if the program it
// picks fails, is not seen here.
std::string QtFileExe::F_ExecuteFileRelation(std::string_view sPath) {
    if (sPath.empty()) {
        return F_ShellErrorText(kFileNotFound);
    }
    if (const int error = StatError(sPath); error != 0) {
        return F_ShellErrorText(OpenFailureCode(error));
    }
    if (!QDesktopServices::openUrl(LocalUrl(sPath, QDir::currentPath()))) {
        return F_ShellErrorText(kNoAssociation);
    }
    return {};
}

int32_t QtFileExe::F_FileCopy(WindowHandle frmHwnd, std::string_view sMotoPath,
                              std::string_view sSakiPath) {
    const std::vector<std::string> destinations = SplitNameList(sSakiPath);
    const auto askReplace = [frmHwnd](const std::string& path) {
        const QString name = QFileInfo(QString::fromStdString(path)).fileName();
        return AskYesNo(frmHwnd,
                        QStringLiteral("「%1」は既に存在します。\n置き換えますか？").arg(name));
    };
    return CopyItems(SplitNameList(sMotoPath),
                     destinations.empty() ? std::string() : destinations.front(), askReplace);
}

std::string QtFileExe::F_FileDelete(WindowHandle frmHwnd, std::string_view sFiles, int16_t iFlg) {
    const std::vector<std::string> names = SplitNameList(sFiles);
    if (const int32_t refused = CheckDeletable(names); refused != shell_code::kSuccess) {
        return std::to_string(refused);
    }
    if (iFlg == 0) {
        // The desktop's trash, where the file manager can put it back from.
        for (const std::string& name : names) {
            QFile file(QString::fromStdString(WithoutTrailingSeparators(name)));
            if (!file.moveToTrash()) {
                return std::to_string(Exists(name) ? shell_code::kAccessDenied
                                                   : shell_code::kFileNotFound);
            }
        }
        return std::to_string(shell_code::kSuccess);
    }
    // For good: the shell asks first, and so do we.
    const QString question =
        names.size() == 1
            ? QStringLiteral("「%1」を完全に削除しますか？")
                  .arg(QFileInfo(QString::fromStdString(WithoutTrailingSeparators(names.front())))
                           .fileName())
            : QStringLiteral("これらの %1 個の項目を完全に削除しますか？").arg(names.size());
    if (!AskYesNo(frmHwnd, question)) {
        return std::to_string(shell_code::kCancelled);
    }
    for (const std::string& name : names) {
        if (const int32_t result = RemoveForGood(name); result != shell_code::kSuccess) {
            return std::to_string(result);
        }
    }
    return std::to_string(shell_code::kSuccess);
}

std::string QtFileExe::F_GetPathWithRelation(std::string_view sFilePath) {
    return DefaultProgramPath(sFilePath);
}

std::string QtFileExe::F_GetPathFromLNK(std::string_view sPath, int16_t bErrDisp) {
    std::string target;
    const int error = ReadSymlink(sPath, target);
    if (error == 0) {
        return target;
    }
    if (bErrDisp == -1) {
        // The number and the description on two lines, as the Windows box shows them.
        QString text = ToQString(ErrorText(error, ErrnoText(error)));
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        QMessageBox box(QMessageBox::Warning, QString::fromUtf8(kTitle), text, QMessageBox::Ok,
                        QApplication::activeWindow());
        box.exec();
    }
    return {};
}

std::string QtFileExe::F_CreateLNK(std::string_view sMotoPath, std::string_view sSakiPath) {
    // A relative target would be read from the link's own folder; the caller meant it from
    // the current one, as the shortcut object reads it.
    const std::string target =
        sMotoPath.empty() ? std::string()
                          : QDir::current().absoluteFilePath(ToQString(sMotoPath)).toStdString();
    if (const int error = WriteSymlink(target, sSakiPath); error != 0) {
        return ErrorText(error, ErrnoText(error));
    }
    return {};
}

int32_t QtFileExe::F_ShellWaitProcess(std::string_view sExePath) {
    const CommandLine line = SplitCommandLine(sExePath);
    if (line.error != 0) {
        throw ProgramStartError(line.error, ErrnoText(line.error));
    }
    if (const int error = RunAndWait(line.arguments); error != 0) {
        throw ProgramStartError(error, ErrnoText(error));
    }
    return 0;
}

// The address goes on as it came; a path without a scheme is read from the program's
// folder, where the shell reads it on Windows.
std::string QtFileExe::F_OpenBrowser(WindowHandle, std::string_view sURL) {
    const QString text = ToQString(sURL);
    QUrl url(text, QUrl::TolerantMode);
    if (sURL.empty() || url.scheme().size() < 2) {
        const QString path = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(text);
        if (sURL.empty() || !QFileInfo::exists(path)) {
            return F_ShellErrorText(kFileNotFound);
        }
        url = QUrl::fromLocalFile(path);
    }
    if (!url.isValid() || !QDesktopServices::openUrl(url)) {
        return F_ShellErrorText(kNoAssociation);
    }
    return {};
}

std::string QtFileExe::F_ShowPropety(std::string_view sFileName, WindowHandle) {
    if (!sFileName.empty() && Exists(sFileName) &&
        CallFileManager("ShowItemProperties", LocalUrl(sFileName, QDir::currentPath()))) {
        return {};
    }
    return std::string(sFileName) + kNoPropertySheet;
}

std::string QtFileExe::F_ShellErrorText(int32_t lngCode) const {
    return std::string(ShellErrorText(lngCode));
}

}  // namespace pendrel
