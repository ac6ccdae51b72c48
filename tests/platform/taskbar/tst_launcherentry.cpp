// The viewer window's taskbar indicator on the desktop's launcher entry: the
// Update signals of com.canonical.Unity.LauncherEntry that the real window
// sends on a private session bus as its connection changes, caught by a
// second connection as a dock would. CTest gives the process no session bus
// address, so nothing reaches for a bus before the test has started its own.
#include "TestMain.h"
#include "WindowTestSupport.h"

#include "platform/taskbar/LauncherEntry.h"
#include "ui/window/SkvViewerWindow.h"

#include <QDBusConnection>
#include <QProcess>

using platform::taskbar::LauncherEntry;
using SkvViewer::ConnectionState;

// Plays the dock: keeps every Update it hears.
class Dock : public QObject
{
    Q_OBJECT
public:
    QList<QPair<QString, QVariantMap>> updates;

public slots:
    void onUpdate(const QString &appUri, const QVariantMap &properties) { updates << qMakePair(appUri, properties); }
};

class TestLauncherEntry : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void windowDrivesTheEntry();

private:
    QDBusConnection dockBus() const { return QDBusConnection(QStringLiteral("dock")); }
    bool lastUpdateIs(double progress, bool visible, bool urgent) const;

    QProcess mBus;
    Dock mDock;
};

void TestLauncherEntry::initTestCase()
{
    qApp->setQuitOnLastWindowClosed(false);
    mBus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                               QStringLiteral("--nopidfile"), QStringLiteral("--print-address")});
    if (!mBus.waitForStarted())
        QSKIP("dbus-daemon is not available");
    while (!mBus.canReadLine() && mBus.waitForReadyRead(5000)) {
    }
    const QString address = QString::fromLocal8Bit(mBus.readLine()).trimmed();
    QVERIFY(!address.isEmpty());
    qputenv("DBUS_SESSION_BUS_ADDRESS", address.toLocal8Bit());
    QVERIFY(QDBusConnection::sessionBus().isConnected());
    QVERIFY(QDBusConnection::connectToBus(address, QStringLiteral("dock")).isConnected());
    QVERIFY(dockBus().connect(QString(), QString(), QLatin1String(LauncherEntry::kInterface),
                              QLatin1String(LauncherEntry::kSignal), &mDock, SLOT(onUpdate(QString, QVariantMap))));
}

void TestLauncherEntry::cleanupTestCase()
{
    QDBusConnection::disconnectFromBus(QStringLiteral("dock"));
    mBus.terminate();
    mBus.waitForFinished();
}

bool TestLauncherEntry::lastUpdateIs(double progress, bool visible, bool urgent) const
{
    if (mDock.updates.isEmpty())
        return false;
    const auto &last = mDock.updates.last();
    return last.first == QLatin1String("application://ospray.desktop")
           && qFuzzyCompare(1.0 + last.second.value(QStringLiteral("progress")).toDouble(), 1.0 + progress)
           && last.second.value(QStringLiteral("progress-visible")).toBool() == visible
           && last.second.value(QStringLiteral("urgent")).toBool() == urgent;
}

void TestLauncherEntry::windowDrivesTheEntry()
{
    mDock.updates.clear();
    {
        SkvViewerWindow window;
        window.setThreadStopWaitMs(3000);
        // A link of the right form to an XMPP server that is not there: the
        // handler reports Connecting and keeps trying quietly.
        window.setConnectionData(windowtest::silentLink(), windowtest::deadXmppOptions());
        window.show();
        // Connecting: an empty bar.
        QTRY_VERIFY(lastUpdateIs(0.0, true, false));

        window.slotConnectionStateChanged(ConnectionState::Connected_Relay);
        QTRY_VERIFY(lastUpdateIs(0.0, false, false));

        // Disconnected: a full bar, and the entry asks for attention.
        window.slotConnectionStateChanged(ConnectionState::Error_Deny);
        QTRY_VERIFY(lastUpdateIs(1.0, true, true));

        window.slotConnectionStateChanged(ConnectionState::Connected_P2P);
        QTRY_VERIFY(lastUpdateIs(0.0, false, false));
        window.slotConnectionStateChanged(ConnectionState::Connecting);
        QTRY_VERIFY(lastUpdateIs(0.0, true, false));
        window.close();
    }
    // The window gone, the entry shows nothing.
    QTRY_VERIFY(lastUpdateIs(0.0, false, false));
    // Only changes are sent.
    for (int i = 1; i < mDock.updates.size(); ++i)
        QVERIFY(mDock.updates.at(i).second != mDock.updates.at(i - 1).second);
}

OSPRAY_TEST_MAIN(TestLauncherEntry)
#include "tst_launcherentry.moc"
