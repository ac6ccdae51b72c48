/*
 * Checks how IpcLogSender turns records from attached log providers into commandDataReady signals
 * that carry the command name given at attach time and the record as compact JSON bytes. Delivery
 * is queued, so nothing arrives until the event loop runs. Detached or never-attached providers
 * yield nothing, options set on providers are never emitted, and attaching the same provider twice
 * keeps only the newer name. The last test sends the signal's output through a real QLocalSocket
 * pair to check the whole framed byte stream.
 */
#include "TestMain.h"

#include "telemetry/AuditLogger.h"
#include "telemetry/IpcLogSender.h"
#include "telemetry/TelvoLogger.h"
#include "telemetry/VantorLogger.h"

#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QUuid>

using telemetry::IpcLogSender;
using telemetry::audit::AuditLogger;
using telemetry::internal::LogProvider;
using telemetry::telvo::TelvoLogger;
using telemetry::vantor::VantorLogger;

// Each private slot is run by the QtTest harness as one test case, in declaration order.
class TestIpcLogSender : public QObject
{
    Q_OBJECT

private slots:
    void auditRecordBecomesCommand();
    void recordsArriveAfterLogReturns();
    void detachedProviderSendsNothing();
    void optionsNeverLeave();
    void unattachedProviderIsDropped();
    void attachTwiceSendsOnce();
    void recordsThroughLocalSocket();
};

void TestIpcLogSender::auditRecordBecomesCommand()
{
    AuditLogger audit;
    // A fixed clock makes createdAt a known number, so the whole serialized record can be compared
    // byte for byte.
    audit.setClock([] { return qint64(1700000000000); });
    audit.setValues(QJsonObject{{"deviceName", "pc-1"}, {"deviceId", 12}});
    IpcLogSender sender;
    // The command name given here is the first argument of every commandDataReady emission for
    // this provider.
    sender.attachProvider(&audit, "LOG_AUDIT");
    QSignalSpy spy(&sender, &IpcLogSender::commandDataReady);

    audit.log(QJsonObject{{"action", "connect"}, {"newValue", QJsonObject{{"a", "on"}}}});
    QVERIFY(spy.wait(5000));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.first().at(0).toString(), QStringLiteral("LOG_AUDIT"));
    // The payload is compact JSON with keys in sorted order, since QJsonObject keeps them sorted.
    // The stored deviceName and deviceId are merged in, createdAt comes from the clock, and
    // newValueSearch is "on", built from newValue's string member.
    QCOMPARE(spy.first().at(1).toByteArray(),
             QByteArray(R"({"action":"connect","createdAt":1700000000000,"deviceId":12,"deviceName":"pc-1",)"
                        R"("newValue":{"a":"on"},"newValueSearch":"on"})"));
}

void TestIpcLogSender::recordsArriveAfterLogReturns()
{
    TelvoLogger telvo;
    IpcLogSender sender;
    sender.attachProvider(&telvo, "LOG_TELVO");
    QSignalSpy spy(&sender, &IpcLogSender::commandDataReady);
    telvo.log(QJsonObject{{"n", 1}});
    telvo.log(QJsonObject{{"n", 2}});
    QCOMPARE(spy.count(), 0); // queued: nothing before the event loop runs
    // QTRY_COMPARE spins the event loop until both queued records have arrived, and they must come
    // in the order they were logged.
    QTRY_COMPARE(spy.count(), 2);
    QCOMPARE(spy.at(0).at(1).toByteArray(), QByteArray(R"({"n":1})"));
    QCOMPARE(spy.at(1).at(1).toByteArray(), QByteArray(R"({"n":2})"));
}

void TestIpcLogSender::detachedProviderSendsNothing()
{
    TelvoLogger detached;
    TelvoLogger marker;
    IpcLogSender sender;
    sender.attachProvider(&detached, "LOG_TELVO");
    sender.attachProvider(&marker, "LOG_MARKER");
    sender.detachProvider(&detached);
    // Only the marker's command is left after detaching, so detaching removes the entry rather
    // than clearing its name.
    QCOMPARE(sender.commands().size(), 1);
    QSignalSpy spy(&sender, &IpcLogSender::commandDataReady);
    detached.log(QJsonObject{{"n", 1}});
    marker.log(QJsonObject{{"n", 2}}); // queued after the detached one's record would be
    // Waiting for the marker's record is enough: if the detached provider's record had been sent,
    // it would have been queued ahead of the marker's and counted too.
    QVERIFY(spy.wait(5000));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.first().at(0).toString(), QStringLiteral("LOG_MARKER"));
}

void TestIpcLogSender::optionsNeverLeave()
{
    AuditLogger audit;
    VantorLogger vantor;
    TelvoLogger telvo;
    IpcLogSender sender;
    sender.attachProvider(&vantor, "LOG_VANTOR");
    sender.attachProvider(&audit, "LOG_AUDIT");
    sender.attachProvider(&telvo, "LOG_TELVO");
    QSignalSpy spy(&sender, &IpcLogSender::commandDataReady);
    // Each provider emits sendOptions from setOptions, and the options include a token. Only the
    // later log record may come out of the sender.
    const QJsonObject options{{"enabled", true}, {"token", "secret"}, {"url", "https://c.invalid"}};
    vantor.setOptions(options);
    audit.setOptions(options);
    telvo.setOptions(options);
    // This record comes after every options call, so once it has arrived, any options emission
    // would already have been counted.
    telvo.log(QJsonObject{{"last", true}});
    QVERIFY(spy.wait(5000));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.first().at(1).toByteArray(), QByteArray(R"({"last":true})"));
}

void TestIpcLogSender::unattachedProviderIsDropped()
{
    TelvoLogger stranger;
    IpcLogSender sender;
    QSignalSpy spy(&sender, &IpcLogSender::commandDataReady);
    // The slot is called directly with an id that was never attached; the record is dropped and
    // nothing is emitted, not even later.
    sender.onSendEvent(stranger.id(), QJsonObject{{"n", 1}});
    QCOMPARE(spy.count(), 0);
}

void TestIpcLogSender::attachTwiceSendsOnce()
{
    TelvoLogger telvo;
    TelvoLogger marker;
    IpcLogSender sender;
    sender.attachProvider(&telvo, "LOG_OLD");
    // Re-attaching the same provider replaces its command name, so its one record is emitted once,
    // under "LOG_TELVO".
    sender.attachProvider(&telvo, "LOG_TELVO");
    sender.attachProvider(&marker, "LOG_MARKER");
    QSignalSpy spy(&sender, &IpcLogSender::commandDataReady);
    telvo.log(QJsonObject{{"n", 1}});
    marker.log(QJsonObject{{"n", 2}});
    QTRY_COMPARE(spy.count(), 2);
    QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("LOG_TELVO"));
    QCOMPARE(spy.at(1).at(0).toString(), QStringLiteral("LOG_MARKER"));
}

void TestIpcLogSender::recordsThroughLocalSocket()
{
    QLocalServer server;
    // A random name stops parallel or leftover runs from colliding on the same local socket path.
    const QString name = QStringLiteral("ospray-ipclogsender-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QVERIFY2(server.listen(name), qPrintable(server.errorString()));

    QLocalSocket client;
    client.connectToServer(name);
    QVERIFY(client.waitForConnected(5000));
    // The server side takes the connection only while the event loop runs, so this must be polled
    // rather than checked once.
    QTRY_VERIFY(server.hasPendingConnections());
    QLocalSocket *peer = server.nextPendingConnection();
    QVERIFY(peer);

    AuditLogger audit;
    audit.setClock([] { return qint64(1700000000000); });
    IpcLogSender sender;
    sender.attachProvider(&audit, "LOG_AUDIT");
    // The controller link's framing: command ":" payload, ended by one NUL.
    connect(&sender, &IpcLogSender::commandDataReady, &client,
            [&client](const QString &command, const QByteArray &data) {
                client.write(command.toUtf8() + ':' + data + '\0');
            });

    audit.log(QJsonObject{{"action", "connect"}});
    audit.log(QJsonObject{{"action", "disconnect"}});

    const QByteArray expected = QByteArray("LOG_AUDIT:") + R"({"action":"connect","createdAt":1700000000000})" + '\0'
        + "LOG_AUDIT:" + R"({"action":"disconnect","createdAt":1700000000001})" + '\0';
    QByteArray received;
    // Reads build up across polls, because the bytes may come in more than one chunk.
    QTRY_VERIFY_WITH_TIMEOUT((received += peer->readAll()).size() >= expected.size(), 5000);
    QCOMPARE(received, expected);
}

OSPRAY_TEST_GUILESS_MAIN(TestIpcLogSender)
#include "tst_ipclogsender.moc"
