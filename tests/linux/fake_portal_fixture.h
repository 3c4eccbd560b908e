#pragma once

// A stand-in desktop portal (tests/linux/fake_portal.cpp) started for one test on the test's
// private session bus, and the lines of its log.

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QVariant>

#include <ostream>

// What gtest shows of Qt's strings when a check fails.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& texts, std::ostream* out) {
    *out << '[' << texts.join(QStringLiteral(" | ")).toStdString() << ']';
}

namespace pendrel {

inline const QString kFakePortalService = QStringLiteral("org.freedesktop.portal.Desktop");

class FakePortalTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(Bus().isConnected()) << "run under dbus-run-session";
        ASSERT_FALSE(Bus().interface()->isServiceRegistered(kFakePortalService))
            << "a portal left over";
    }

    void TearDown() override { EXPECT_TRUE(StopPortal()); }

    // Ends the stand-in (if it still runs) and starts its log afresh; whether its name is
    // gone from the bus.
    bool StopPortal() {
        if (m_portal.state() != QProcess::NotRunning) {
            m_portal.terminate();
            m_portal.waitForFinished(5000);
        }
        QFile::remove(LogPath());
        return QTest::qWaitFor(
            [] { return !Bus().interface()->isServiceRegistered(kFakePortalService).value(); },
            5000);
    }

    static QDBusConnection Bus() { return QDBusConnection::sessionBus(); }

    void StartPortal(const QStringList& options = {}) {
        m_portal.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_portal.start(QStringLiteral(PENDREL_FAKE_PORTAL), QStringList{LogPath()} + options);
        ASSERT_TRUE(m_portal.waitForStarted(5000));
        ASSERT_TRUE(QTest::qWaitFor(
            [] { return Bus().interface()->isServiceRegistered(kFakePortalService).value(); },
            5000));
    }

    // Calls `method` of the stand-in's own control interface.
    void Control(const QString& method, const QList<QVariant>& arguments = {}) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            kFakePortalService, QStringLiteral("/org/freedesktop/portal/desktop"),
            QStringLiteral("org.pendrel.FakePortal"), method);
        call.setArguments(arguments);
        ASSERT_EQ(Bus().call(call).type(), QDBusMessage::ReplyMessage);
    }

    QString LogPath() const { return m_dir.filePath(QStringLiteral("portal.log")); }

    // The log's lines whose first field is `call`, without it.
    QStringList Calls(const QString& call) const {
        QFile file(LogPath());
        QStringList found;
        if (!file.open(QIODevice::ReadOnly)) {
            return found;
        }
        for (const QByteArray& line : file.readAll().split('\n')) {
            QStringList fields = QString::fromUtf8(line).split(u'\t');
            if (fields.constFirst() == call) {
                fields.removeFirst();
                found << fields.join(u'\t');
            }
        }
        return found;
    }

    QTemporaryDir m_dir;
    QProcess m_portal;
};

}  // namespace pendrel
