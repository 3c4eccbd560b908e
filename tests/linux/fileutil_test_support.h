#pragma once

// What the file utility tests share: private folders, files, the stand-in file manager and
// a script that answers the modal windows a blocking call opens.
#include <QAbstractButton>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDialog>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "test_desktop.h"

namespace pendrel::test {

namespace fs = std::filesystem;

inline std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    ASSERT_TRUE(out.good()) << path;
}

// The file: address Qt hands to the opener for a local path.
inline std::string FileUrl(const fs::path& path) {
    return QUrl::fromLocalFile(QString::fromStdString(path.string()))
        .toString(QUrl::FullyEncoded)
        .toStdString();
}

// A new folder inside the private desktop (so on the home's file system), removed with
// everything in it.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (Desktop().root / "t-XXXXXX").string();
        if (mkdtemp(pattern.data())) {
            m_path = pattern;
        }
    }
    ~TempFolder() {
        std::error_code ignored;
        // Folders a test made read-only must open up again to be removed.
        for (auto it = fs::recursive_directory_iterator(m_path, ignored);
             it != fs::recursive_directory_iterator(); it.increment(ignored)) {
            if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
            }
        }
        fs::remove_all(m_path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const fs::path& Path() const { return m_path; }
    fs::path operator/(const fs::path& name) const { return m_path / name; }

    // A path as the contract's rows spell it: "@" this folder; shortcuts take no suffix here.
    std::string Spelled(std::string_view spelled) const {
        std::string path;
        for (const char c : spelled) {
            if (c == '@') {
                path += m_path.string();
            } else if (c != '|') {
                path += c;
            }
        }
        return path;
    }

    fs::path NewFile(const fs::path& name, const std::string& bytes = "pendrel") const {
        const fs::path path = m_path / name;
        fs::create_directories(path.parent_path());
        WriteBytes(path, bytes);
        return path;
    }

private:
    fs::path m_path;
};

// Answers the modal windows that a blocking call opens, one step after another, from a timer
// that the call's own modal loop runs. A step looks at the modal window on top and says
// whether it was the one it waited for; what it does there it posts, so that a window it
// opens runs its loop outside the step (a timer does not fire again inside its own slot).
class ModalScript {
public:
    using Step = std::function<bool(QWidget* top)>;

    explicit ModalScript(std::vector<Step> steps) : m_steps(std::move(steps)) {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Tick(); });
        m_timer.start(50);
        m_clock.start();
    }
    ModalScript(const ModalScript&) = delete;
    ModalScript& operator=(const ModalScript&) = delete;

    bool Done() const { return m_next == m_steps.size(); }
    // Modal windows that came when no step waited for them (each one closed again).
    int Unexpected() const { return m_unexpected; }

    // Clicks the button once the current step has returned.
    static void Click(QAbstractButton* button) {
        ASSERT_NE(button, nullptr);
        QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
    }
    static void Reject(QDialog* dialog) {
        QMetaObject::invokeMethod(dialog, &QDialog::reject, Qt::QueuedConnection);
    }

private:
    void Tick() {
        QWidget* top = QApplication::activeModalWidget();
        if (!top || !top->isVisible()) {
            return;
        }
        // A window no step expected, or a step that never came: close it, so the call
        // returns and the test reports what went wrong instead of hanging.
        if (Done() || m_clock.elapsed() > 15000) {
            if (top != m_lastUnexpected) {
                m_lastUnexpected = top;
                ++m_unexpected;
            }
            if (auto* dialog = qobject_cast<QDialog*>(top)) {
                Reject(dialog);
            }
            return;
        }
        if (m_steps[m_next](top)) {
            ++m_next;
        }
    }

    std::vector<Step> m_steps;
    size_t m_next = 0;
    int m_unexpected = 0;
    QWidget* m_lastUnexpected = nullptr;
    QTimer m_timer;
    QElapsedTimer m_clock;
};

inline bool FileManagerRegistered() {
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    return bus && bus->isServiceRegistered(QStringLiteral("org.freedesktop.FileManager1")).value();
}

// The stand-in file manager on the tests' own session bus, for as long as this lives.
class FileManagerStandIn {
public:
    explicit FileManagerStandIn(const fs::path& log, bool refuse = false) {
        QStringList arguments{QString::fromStdString(log.string())};
        if (refuse) {
            arguments << QStringLiteral("refuse");
        }
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(PENDREL_FAKE_FILE_MANAGER), arguments);
        m_ready = QTest::qWaitFor(FileManagerRegistered, 10000);
    }
    ~FileManagerStandIn() {
        m_process.terminate();
        m_process.waitForFinished(5000);
        EXPECT_TRUE(QTest::qWaitFor([] { return !FileManagerRegistered(); }, 5000))
            << "the stand-in file manager is still on the bus";
    }
    FileManagerStandIn(const FileManagerStandIn&) = delete;
    FileManagerStandIn& operator=(const FileManagerStandIn&) = delete;

    bool Ready() const { return m_ready; }

private:
    QProcess m_process;
    bool m_ready = false;
};

}  // namespace pendrel::test
