// The controller command table against the link that reads it: every command
// whose row names a secret travels intact but reaches no log line of either
// end masked only in part, and names are found as the dispatcher decodes them.
#include "LogCapture.h"
#include "TestMain.h"

#include "app/ipc/IpcCommandTable.h"
#include "app/ipc/IpcLocalClient.h"
#include "app/ipc/IpcLocalServer.h"
#include "app/ipc/IpcLogText.h"

using namespace remote::ipc;
using Secret = IpcCommandTable::Secret;

namespace {

const QString kSecret = QStringLiteral("hunter2-0123456789abcdef");

// Payloads that carry the secret where a kind of secret says it is.
QStringList payloadsWithSecret(Secret secret)
{
    switch (secret) {
    case Secret::None:
        break;
    case Secret::Payload:
        return {kSecret};
    case Secret::StartMembers:
        return {QStringLiteral("{\"link\":\"kvr://%1@x.test?params=%1\",\"xmpp\":{\"host\":\"h\",\"password\":\"%1\"},"
                               "\"user\":\"u\"}")
                    .arg(kSecret),
                QStringLiteral("[\"%1\"]").arg(kSecret)};
    case Secret::Record:
        return {QStringLiteral("{\"event\":\"e\",\"agentId\":\"%1\",\"values\":[{\"agentId\":\"%1\"}]}").arg(kSecret)};
    }
    return {};
}

} // namespace

class TestIpcCommandTable : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void secretsNeverReachTheLog_data();
    void secretsNeverReachTheLog();
    void namesFoundAsTheDispatcherDecodes();
    void onlyCommandsFromTheControllerAreDispatched();

private:
    IpcLocalServer mServer;
    IpcLocalClient mClient;
    SocketDescriptor mPeer = -1;
};

void TestIpcCommandTable::initTestCase()
{
    QVERIFY(mServer.listen(QStringLiteral("ospray-command-table-%1").arg(QCoreApplication::applicationPid())));
    QSignalSpy connected(&mServer, &IpcLocalServer::sigClientConnected);
    mClient.setServerName(mServer.fullServerName());
    mClient.open();
    QVERIFY(connected.wait());
    mPeer = connected.at(0).at(0).value<SocketDescriptor>();
}

void TestIpcCommandTable::secretsNeverReachTheLog_data()
{
    QTest::addColumn<QString>("message");
    QStringList secretRows;
    for (const IpcCommandTable::Row &row : IpcCommandTable::rows()) {
        if (row.secret == Secret::None)
            continue;
        const QStringList payloads = payloadsWithSecret(row.secret);
        QVERIFY2(!payloads.isEmpty(), row.name);
        secretRows << QString::fromLatin1(row.name);
        const QString name = QString::fromLatin1(row.name);
        for (int i = 0; i < payloads.size(); ++i) {
            // As the table spells it, and as the dispatcher still takes it.
            const std::pair<const char *, QString> spellings[] = {
                {"as named", name}, {"lower case", name.toLower()}, {"spaced", QStringLiteral(" %1\u2003").arg(name)}};
            for (const auto &spelling : spellings) {
                QTest::addRow("%s, payload %d, %s", row.name, i, spelling.first)
                    << spelling.second + QLatin1Char(':') + payloads.at(i);
            }
        }
    }
    // The commands known to carry secrets keep saying so.
    for (const char *name : {"START", "LOG_VANTOR", "LOG_AUDIT", "LOG_TELVO"})
        QVERIFY2(secretRows.contains(QLatin1String(name)), name);
    // The log sender takes any channel name: a record under a name without a
    // row is a record all the same.
    QTest::newRow("record on a channel without a row")
        << QStringLiteral("LOG_MARKER:") + payloadsWithSecret(Secret::Record).first();
}

void TestIpcCommandTable::secretsNeverReachTheLog()
{
    QFETCH(QString, message);
    testsupport::LogCapture log;
    QSignalSpy atController(&mServer, &IpcLocalServer::sigMessageReceived);
    QSignalSpy atViewer(&mClient, &IpcLocalClient::onReceiveMessage);

    // Both ways through the real link; the viewer logs what it sends (what
    // it reads, its dispatcher logs), the controller what it reads.
    QVERIFY(mClient.send(message));
    QVERIFY(atController.wait());
    QCOMPARE(atController.at(0).at(1).toString(), message);
    mServer.send(mPeer, message);
    QVERIFY(atViewer.wait());
    QCOMPARE(atViewer.at(0).at(0).toString(), message);
    // The dispatcher's own log line.
    const QString dispatched = ipcDispatchLine(IpcMessage::fromText(message), message);

    QStringList lines = log.lines().filter(QStringLiteral("IPC: "));
    QCOMPARE(lines.size(), 2); // the viewer's >>>, the controller's <<<
    QVERIFY(!log.all().contains(kSecret));
    for (const QString &line : lines << dispatched) {
        QVERIFY2(!line.contains(kSecret), qPrintable(line));
        QVERIFY2(line.contains(QStringLiteral("***")), qPrintable(line));
    }
}

void TestIpcCommandTable::namesFoundAsTheDispatcherDecodes()
{
    for (const IpcCommandTable::Row &row : IpcCommandTable::rows()) {
        const QString name = QString::fromLatin1(row.name);
        for (const QString &spelling : {name, name.toLower(), QStringLiteral("\u00A0%1 ").arg(name)})
            QCOMPARE(IpcCommandTable::find(IpcMessage::fromText(spelling + QStringLiteral(":x"))), &row);
    }
    for (const char *unknown : {"", "STARTS", "RESTART", "LOG_MARKER"})
        QVERIFY2(!IpcCommandTable::find(IpcMessage::fromText(QLatin1String(unknown) + QStringLiteral(":x"))), unknown);
}

void TestIpcCommandTable::onlyCommandsFromTheControllerAreDispatched()
{
    QObject receiver;
    testsupport::LogCapture log;
    for (const IpcCommandTable::Row &row : IpcCommandTable::rows()) {
        const bool fromController = row.direction == IpcCommandTable::Direction::FromController;
        QCOMPARE(row.handler != nullptr, fromController);
        if (!fromController)
            QVERIFY(!IpcCommandTable::dispatch(receiver, IpcMessage::fromText(QLatin1String(row.name) + ':')));
    }
    QVERIFY(!IpcCommandTable::dispatch(receiver, IpcMessage::fromText(QStringLiteral("RESTART:now"))));
    // Names without a handler are ignored without a word of their own.
    QVERIFY2(log.lines().isEmpty(), qPrintable(log.all()));
}

OSPRAY_TEST_GUILESS_MAIN(TestIpcCommandTable)
#include "tst_ipccommandtable.moc"
