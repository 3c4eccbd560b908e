// The file utilities' contract (tests/common) against the Linux classes: the real file system
// and processes, the desktop's trash, GIO's default applications and a stand-in opener in
// the private desktop that main() lays out.
#include <QMessageBox>

#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <system_error>

#include "file_utility_case_runner.h"
#include "fileutil_test_support.h"
#include "qt/utilities_qt.h"

namespace pendrel::test {
namespace {

using file_cases::Answer;

// Answers the modal windows that a blocking call opens, from a timer that the call's own
// modal loop runs: each message box gets the next answer it has a button for, every other
// window is closed. What it does there it posts, so that a window it opens runs its loop
// outside the timer's slot.
class QtBoxWatch final : public file_cases::BoxWatch {
public:
    explicit QtBoxWatch(std::vector<Answer> answers) : m_answers(std::move(answers)) {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Tick(); });
        m_timer.start(50);
    }

    std::vector<file_cases::SeenBox> Seen() override { return m_seen; }

private:
    static constexpr std::pair<QMessageBox::StandardButton, Answer> kButtons[] = {
        {QMessageBox::Ok, Answer::kOk},
        {QMessageBox::Yes, Answer::kYes},
        {QMessageBox::No, Answer::kNo},
        {QMessageBox::Cancel, Answer::kCancel},
    };

    void Tick() {
        QWidget* top = QApplication::activeModalWidget();
        if (!top || !top->isVisible()) {
            return;
        }
        QElapsedTimer& answered = m_answered[top];
        if (answered.isValid()) {
            if (answered.elapsed() > 1000) {  // still there a second after its answer
                Close(top);
                answered.restart();
            }
            return;
        }
        answered.start();
        file_cases::SeenBox seen;
        seen.title = top->windowTitle().toStdString();
        auto* box = qobject_cast<QMessageBox*>(top);
        if (!box) {
            m_seen.push_back(std::move(seen));
            Close(top);
            return;
        }
        seen.text = box->text().toStdString();
        seen.warning = box->icon() == QMessageBox::Warning;
        for (const auto& [button, answer] : kButtons) {
            if (box->standardButtons() & button) {
                seen.buttons.push_back(answer);
            }
        }
        for (QAbstractButton* button : box->buttons()) {
            if (!(box->standardButton(button) &
                  (QMessageBox::Ok | QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel))) {
                seen.buttons.push_back(Answer::kOther);
            }
        }
        m_seen.push_back(std::move(seen));
        if (m_next < m_answers.size()) {
            for (const auto& [button, answer] : kButtons) {
                if (answer == m_answers[m_next] && box->button(button)) {
                    ++m_next;
                    ModalScript::Click(box->button(button));
                    return;
                }
            }
        }
        Close(top);
    }

    static void Close(QWidget* top) {
        if (auto* dialog = qobject_cast<QDialog*>(top)) {
            ModalScript::Reject(dialog);
        } else {
            QMetaObject::invokeMethod(top, &QWidget::close, Qt::QueuedConnection);
        }
    }

    std::vector<Answer> m_answers;
    size_t m_next = 0;
    std::vector<file_cases::SeenBox> m_seen;
    std::map<QWidget*, QElapsedTimer> m_answered;
    QTimer m_timer;
};

// Where the home trash keeps what was put in it, and its notes of where each came from.
fs::path TrashFolder() {
    return Desktop().dataHome / "Trash";
}

class LinuxFileFixture final : public file_cases::FileFixture {
public:
    LinuxFileFixture() {
        EXPECT_FALSE(FileManagerRegistered()) << "a file manager is already on the bus";
        SetOpener(true);
    }
    ~LinuxFileFixture() override { SetOpener(true); }

    file_cases::Platform Side() const override { return file_cases::Platform::kLinux; }
    clsFile& File() override { return m_file; }
    clsFileExe& Exe() override { return m_exe; }

    std::string Folder() const override { return m_folder.Path().string(); }
    char Separator() const override { return '/'; }
    std::string UniqueTag() override {
        static unsigned counter = 0;
        return std::to_string(getpid()) + "-" + std::to_string(++counter);
    }

    bool MakeFile(const std::string& path, std::string_view bytes) override {
        std::error_code error;
        fs::create_directories(fs::path(path).parent_path(), error);
        std::ofstream out(path, std::ios::binary);
        out << bytes;
        return !error && out.good();
    }
    // Hidden by its leading dot, which the row gives it.
    bool MakeHiddenReadOnlyFile(const std::string& path) override {
        std::error_code error;
        return MakeFile(path, "hidden") &&
               (fs::permissions(path, fs::perms::owner_read, error), !error);
    }
    bool MakeFolder(const std::string& path) override {
        std::error_code error;
        fs::create_directories(path, error);
        return !error && fs::is_directory(path);
    }
    // Shortcuts are symbolic links here.
    bool MakeLink(const std::string& target, const std::string& path) override {
        std::error_code error;
        fs::create_symlink(target, path, error);
        return !error;
    }
    std::string LinkSuffix() const override { return ""; }

    std::optional<std::string> ReadFile(const std::string& path) override {
        std::error_code error;
        if (!fs::is_regular_file(path, error)) {
            return std::nullopt;
        }
        return ReadBytes(path);
    }
    bool Exists(const std::string& path) override {
        std::error_code error;
        return fs::symlink_status(path, error).type() != fs::file_type::not_found && !error;
    }
    std::string LinkTarget(const std::string& path) override {
        std::error_code error;
        const fs::path target = fs::read_symlink(path, error);
        return error ? "(not a link: " + error.message() + ")" : target.string();
    }
    bool ReadsLinkTargets() override { return true; }
    // The trash keeps the contents and a note of where they came from, so that the file
    // manager can put them back.
    std::optional<file_cases::TrashedItem> TakeFromTrash(const std::string& path) override {
        const std::string name = fs::path(path).filename().string();
        const fs::path trashed = TrashFolder() / "files" / name;
        const fs::path note = TrashFolder() / "info" / (name + ".trashinfo");
        if (!Exists(trashed.string())) {
            return std::nullopt;
        }
        file_cases::TrashedItem item;
        item.bytes = ReadBytes(trashed);
        const std::string info = ReadBytes(note);
        if (const size_t from = info.find("\nPath="); from != std::string::npos) {
            const std::string written = info.substr(from + 6, info.find('\n', from + 1) - from - 6);
            item.from = QUrl::fromPercentEncoding(QByteArray::fromStdString(written)).toStdString();
        }
        std::error_code ignored;
        fs::remove_all(trashed, ignored);
        fs::remove(note, ignored);
        return item;
    }

    std::optional<DiskCounts> SystemDiskCounts(const std::string& path) override {
        struct statvfs disk {};
        if (statvfs(path.c_str(), &disk) != 0) {
            return std::nullopt;
        }
        return DiskCounts{disk.f_bavail * disk.f_frsize, disk.f_blocks * disk.f_frsize,
                          disk.f_bfree * disk.f_frsize};
    }
    std::string RootOf(const std::string&) override { return "/"; }

    std::string ProgramForTextDocuments() override { return Desktop().editor.string(); }
    bool WaitUntilOpened(const std::string& path) override {
        return test::WaitUntilOpened(FileUrl(path));
    }
    // No file manager is on the bus, so the desktop's opener shows the folder.
    bool WaitUntilFolderShown(const std::string& path) override {
        return test::WaitUntilOpened(FileUrl(path));
    }
    // Nothing to fall back on: neither the stand-in opener nor any browser on PATH.
    void SetFallbackOpenerPresent(bool present) override {
        if (!present) {
            m_savedPath = getenv("PATH");
            SetOpener(false);
            setenv("PATH", Desktop().bin.c_str(), 1);
        } else if (!m_savedPath.empty()) {
            setenv("PATH", m_savedPath.c_str(), 1);
            m_savedPath.clear();
            SetOpener(true);
        }
    }

    std::unique_ptr<file_cases::BoxWatch> WatchBoxes(std::vector<Answer> answers) override {
        return std::make_unique<QtBoxWatch>(std::move(answers));
    }

    std::string SleeperCommand(int milliseconds, const std::string& marker) override {
        const fs::path sleeper = Desktop().bin / "pendrel-sleeper";
        if (!fs::exists(sleeper)) {
            WriteBytes(sleeper, "#!/bin/sh\nsleep \"$1\"\nprintf '%s\\n' \"$$\" > \"$2\"\n");
            fs::permissions(sleeper, fs::perms::owner_all);
        }
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%d.%03d", milliseconds / 1000, milliseconds % 1000);
        return "\"" + sleeper.string() + "\" " + seconds + " \"" + marker + "\"";
    }
    std::string ErrorDescription(int32_t number) override {
        return std::generic_category().message(number);
    }

private:
    QtFile m_file;
    QtFileExe m_exe;
    TempFolder m_folder;
    std::string m_savedPath;
};

}  // namespace
}  // namespace pendrel::test

namespace pendrel::file_cases {
INSTANTIATE_TYPED_TEST_SUITE_P(QtFileContract, FileUtilityContract, test::LinuxFileFixture);
}  // namespace pendrel::file_cases
