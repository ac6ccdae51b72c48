// "Show this file in its folder" against a private session bus with a file
// manager played by the test, and the fall-back to opening the folder.
// CTest gives the process no session bus address, so nothing reaches for a
// bus before the test has started its own.
#include "TestMain.h"
#include "WindowTestSupport.h"

#include "platform/shell/ShellFolder.h"
#include "platform/system/SystemErrorText.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusError>
#include <QDesktopServices>

#include <QProcess>

using platform::shell::ShellFolder;
using windowtest::UrlSink;


// Plays the desktop's file manager on the bus.
class FakeFileManager : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    // URIs received by ShowItems in call order, across calls; cleanup() clears them.
    QStringList shown;
    // When set, ShowItems answers with a D-Bus Failed error instead of recording, so the caller
    // sees the file manager fail.
    bool refuse = false;

public slots:
    // Exported by ExportAllSlots under the FileManager1 interface. The startup id is ignored.
    void ShowItems(const QStringList &uris, const QString &startupId)
    {
        Q_UNUSED(startupId)
        if (refuse) {
            sendErrorReply(QDBusError::Failed, QStringLiteral("no window"));
            return;
        }
        shown << uris;
    }
};


class TestShellFolder : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();
    void fileManagerShowsTheFile();
    void theFolderOpensInstead_data();
    void theFolderOpensInstead();
    void nothingCanShowIt();

private:
    // A second named connection to the private bus, separate from the process's session
    // connection. It exports the fake file manager and claims its service name.
    QDBusConnection service() const { return QDBusConnection(QStringLiteral("filemanager")); }
    bool registerFileManager();

    QProcess mBus; // a private session bus for this process
    QString mBusAddress;
    FakeFileManager mFileManager;
    UrlSink mSink;
    QString mFile;
};

void TestShellFolder::initTestCase()
{
    // With --print-address, the daemon writes its bus address as a line on stdout. The loop waits
    // up to 5 s per read until a whole line is there.
    mBus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                               QStringLiteral("--nopidfile"), QStringLiteral("--print-address")});
    if (!mBus.waitForStarted())
        QSKIP("dbus-daemon is not available");
    while (!mBus.canReadLine() && mBus.waitForReadyRead(5000)) {
    }
    mBusAddress = QString::fromLocal8Bit(mBus.readLine()).trimmed();
    QVERIFY(!mBusAddress.isEmpty());
    // Before anything of this process asks for the session bus.
    qputenv("DBUS_SESSION_BUS_ADDRESS", mBusAddress.toLocal8Bit());
    // Opening the session connection now checks that the address just set works.
    QVERIFY(QDBusConnection::sessionBus().isConnected());
    QVERIFY(QDBusConnection::connectToBus(mBusAddress, QStringLiteral("filemanager")).isConnected());
    // The object stays registered for the whole test case. The service name is claimed per test by
    // registerFileManager and released in cleanup(), so tests that skip it see no file manager on
    // the bus.
    QVERIFY(service().registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &mFileManager,
                                     QDBusConnection::ExportAllSlots));
    mFile = testsupport::TestEnvironment::current()->tempDir() + QStringLiteral("/records/Glimt_capture_1.mp4");
}

// Runs after each test: releases the name, removes the file URL handler so later tests see the
// default desktop again, and resets the fake's state.
void TestShellFolder::cleanup()
{
    service().unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    mFileManager.shown.clear();
    mFileManager.refuse = false;
    mSink.opened.clear();
}

void TestShellFolder::cleanupTestCase()
{
    QDBusConnection::disconnectFromBus(QStringLiteral("filemanager"));
    mBus.terminate();
    mBus.waitForFinished();
}

bool TestShellFolder::registerFileManager()
{
    return service().registerService(QStringLiteral("org.freedesktop.FileManager1"));
}

void TestShellFolder::fileManagerShowsTheFile()
{
    QVERIFY(registerFileManager());
    // The sink catches any fall-back that opens a URL. Its staying empty shows the file manager
    // alone showed the file.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &mSink, "open");
    ShellFolder shell;
    QSignalSpy finished(&shell, &ShellFolder::finished);
    shell.showItem(mFile);
    QVERIFY(finished.wait());
    QCOMPARE(finished.at(0).at(0).toString(), mFile);
    // The finished signal carries the path and a status, 0 meaning shown.
    QCOMPARE(finished.at(0).at(1).toInt(), 0);
    QCOMPARE(mFileManager.shown, QStringList{QUrl::fromLocalFile(mFile).toString()});
    QVERIFY(mSink.opened.isEmpty());
}

void TestShellFolder::theFolderOpensInstead_data()
{
    QTest::addColumn<bool>("fileManager");
    QTest::newRow("refusing file manager") << true;
    QTest::newRow("no file manager") << false;
}

// Whether the file manager refuses or is absent, the fall-back opens the file's containing folder
// as a file URL and still reports status 0.
void TestShellFolder::theFolderOpensInstead()
{
    QFETCH(bool, fileManager);
    if (fileManager) {
        QVERIFY(registerFileManager());
        mFileManager.refuse = true;
    }
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &mSink, "open");
    ShellFolder shell;
    QSignalSpy finished(&shell, &ShellFolder::finished);
    shell.showItem(mFile);
    QVERIFY(finished.wait());
    QCOMPARE(finished.at(0).at(1).toInt(), 0);
    QCOMPARE(mSink.opened, QList<QUrl>{QUrl::fromLocalFile(QFileInfo(mFile).absolutePath())});
}

// Neither a file manager name nor a URL handler is in place here.
void TestShellFolder::nothingCanShowIt()
{
    // No file manager, and the offscreen desktop opens no URL.
    ShellFolder shell;
    QSignalSpy finished(&shell, &ShellFolder::finished);
    shell.showItem(mFile);
    QVERIFY(finished.wait());
    QCOMPARE(finished.at(0).at(1).toInt(), ShellFolder::kFolderNotShown);
    // Failure is reported as a negative status, which systemErrorText turns into readable text.
    QVERIFY(ShellFolder::kFolderNotShown < 0);
    QCOMPARE(platform::systemErrorText(ShellFolder::kFolderNotShown), QStringLiteral("The folder could not be shown"));
}

OSPRAY_TEST_MAIN(TestShellFolder)
#include "tst_shellfolder.moc"
