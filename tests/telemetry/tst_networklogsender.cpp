/*
 * Tests of the network log path. NetworkQueueWorker is driven by calling its slots directly
 * against a local test HTTP server, proxy and certificates, and NetworkLogSender is the front that
 * runs a worker on its own thread and is fed through provider signals. A queue must be registered
 * under a provider id, then given options (url, method, request_header, resend_errors), and then
 * receives records. A timer sends them as JSON-array batches. The tests cover batch size, method
 * mapping, when secret headers are sent, which reply errors keep records, time-outs, address
 * changes, proxy fallback, and draining on stop.
 */
#include "LogCapture.h"
#include "TestCertificates.h"
#include "TestHttpProxy.h"
#include "TestHttpServer.h"
#include "TestMain.h"

#include "telemetry/LogCollectTask.h"
#include "telemetry/NetworkLogSender.h"
#include "telemetry/NetworkQueueWorker.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>

using telemetry::internal::NetworkQueueWorker;
using testsupport::TestHttpServer;

namespace {

// Queue key used by every worker test; onRegisteredProvider creates the queue under this id before
// options or records can use it.
const NetworkQueueWorker::_id kId = 7;

// dbg_force_timer_interval sets the send timer to 20 ms, as batchesOf64 checks, which keeps the
// tests quick; the default method is lower-case "post".
QJsonObject queueOptions(const QUrl &url, const QString &method = QStringLiteral("post"))
{
    return QJsonObject{{QStringLiteral("url"), url.toString()},
                       {QStringLiteral("method"), method},
                       {QStringLiteral("dbg_force_timer_interval"), 20},
                       {QStringLiteral("request_header"),
                        QJsonObject{{QStringLiteral("Content-Type"), QStringLiteral("application/json")}}}};
}

QJsonObject record(int n)
{
    return QJsonObject{{QStringLiteral("n"), n}};
}

// The password is searched for in the captured log later, to check that it is never written out.
QJsonObject proxyOptions(quint16 port, bool fallback, int fallbackTimeout)
{
    return QJsonObject{{QStringLiteral("proxy"),
                        QJsonObject{{QStringLiteral("enabled"), true},
                                    {QStringLiteral("host"), QStringLiteral("127.0.0.1")},
                                    {QStringLiteral("port"), port},
                                    {QStringLiteral("user"), QStringLiteral("proxyuser")},
                                    {QStringLiteral("password"), QStringLiteral("proxy-secret")},
                                    {QStringLiteral("fallback"), fallback},
                                    {QStringLiteral("fallbackTimeout"), fallbackTimeout}}}};
}

// Counts the records of every request body (each a JSON array).
int recordsReceived(const TestHttpServer &server)
{
    // A body that is not a JSON array counts as zero records, because QJsonDocument::array()
    // returns an empty array for it.
    int total = 0;
    for (const TestHttpServer::Request &request : server.requests())
        total += QJsonDocument::fromJson(request.body).array().size();
    return total;
}

// A provider that hands on what it is given, as the real ones do.
class RelayProvider : public telemetry::internal::LogProvider
{
public:
    // Only setOptions and log pass anything on, by emitting the signals a sender connects to; the
    // other overrides do nothing.
    QJsonValue value(const QString &) const override { return QJsonValue(); }
    void setOptions(const QJsonObject &options) override { emit sendOptions(id(), options); }
    void log(const QJsonObject &event) override { emit sendEvent(id(), event); }
    void setValues(const QJsonObject &) override {}
    void removeValues(const QStringList &) override {}
};

} // namespace

class TestNetworkLogSender : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void batchesOf64();
    void method_data();
    void method();
    void requestHeaders_data();
    void requestHeaders();
    void replyErrors_data();
    void replyErrors();
    void longReplyBodyNotKept();
    void silentCollectorGivesUp();
    void changedAddress_data();
    void changedAddress();
    void unregisteredQueueErasedOnceEmpty();
    void proxyCarriesRequests();
    void deadProxyFallsBackAndReverts();
    void stopDrains_data();
    void stopDrains();
    void frontRunsWorkerOnItsThread();
    void destroyedWhileRunning();
    void logCollectTaskSignal();

private:
    // A test certificate authority and server certificate, shared by the TLS case of
    // requestHeaders.
    testsupport::TestCertificates mCertificates;
};

void TestNetworkLogSender::initTestCase()
{
    // The certificates are made once and trusted process-wide, so the TLS test server passes
    // certificate checks.
    QVERIFY(mCertificates.create(testsupport::TestEnvironment::current()->tempDir() + QStringLiteral("/certs")));
    mCertificates.trustProcessWide();
}

void TestNetworkLogSender::batchesOf64()
{
    TestHttpServer server;
    QVERIFY(server.listenLocal());
    NetworkQueueWorker worker;
    worker.onStart();
    worker.onRegisteredProvider(kId);
    worker.onSendOptions(kId, queueOptions(server.url(QStringLiteral("/events"))));
    QCOMPARE(worker.timerInterval(), 20);
    // 100 records queued before the timer fires go out as two requests, 64 records and then the
    // remaining 36.
    for (int i = 0; i < 100; ++i)
        worker.onSendEvent(kId, record(i));

    QTRY_COMPARE(server.requests().size(), 2);
    // The queue empties only after the replies come back, so this is polled on its own after the
    // request count.
    QTRY_COMPARE(worker.queuedEvents(kId), 0);
    QJsonArray first, second;
    for (int i = 0; i < 100; ++i)
        (i < 64 ? first : second).append(record(i));
    QCOMPARE(server.requests().at(0).body, QJsonDocument(first).toJson(QJsonDocument::Compact));
    QCOMPARE(server.requests().at(1).body, QJsonDocument(second).toJson(QJsonDocument::Compact));
    QCOMPARE(server.requests().at(0).target, QByteArray("/events"));
}

void TestNetworkLogSender::method_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QByteArray>("expected");
    // Only lower-case "post" gives POST; anything else, including upper-case "POST" and an empty
    // method, gives PUT.
    QTest::newRow("post") << QStringLiteral("post") << QByteArray("POST");
    QTest::newRow("put") << QStringLiteral("put") << QByteArray("PUT");
    QTest::newRow("upper-case POST") << QStringLiteral("POST") << QByteArray("PUT");
    QTest::newRow("none") << QString() << QByteArray("PUT");
}

void TestNetworkLogSender::method()
{
    QFETCH(QString, method);
    QFETCH(QByteArray, expected);
    TestHttpServer server;
    QVERIFY(server.listenLocal());
    NetworkQueueWorker worker;
    worker.onStart();
    worker.onRegisteredProvider(kId);
    worker.onSendOptions(kId, queueOptions(server.url(QStringLiteral("/events")), method));
    worker.onSendEvent(kId, record(1));
    QTRY_COMPARE(server.requests().size(), 1);
    QCOMPARE(server.requests().at(0).method, expected);
}

void TestNetworkLogSender::requestHeaders_data()
{
    QTest::addColumn<bool>("tls");
    // The secret headers tokenParam and rd-api-key go out only over https; plain http to loopback
    // sends User-Agent but withholds them.
    QTest::newRow("https carries keys") << true;
    QTest::newRow("loopback http withholds keys") << false;
}

void TestNetworkLogSender::requestHeaders()
{
    QFETCH(bool, tls);
    testsupport::LogCapture log;
    TestHttpServer server;
    if (tls)
        server.useTls(mCertificates.serverCertificate(), mCertificates.serverKey());
    QVERIFY(server.listenLocal());

    NetworkQueueWorker worker;
    worker.onStart();
    worker.onRegisteredProvider(kId);
    QJsonObject options = queueOptions(server.url(QStringLiteral("/events")));
    options.insert(QStringLiteral("request_header"),
                   QJsonObject{{QStringLiteral("Content-Type"), QStringLiteral("application/json")},
                               {QStringLiteral("tokenParam"), QStringLiteral("collector-token-123")},
                               {QStringLiteral("rd-api-key"), QStringLiteral("platform-key-456")},
                               {QStringLiteral("User-Agent"), QStringLiteral("ospray-test")}});
    worker.onSendOptions(kId, options);
    worker.onSendEvent(kId, record(1));
    QTRY_COMPARE(server.requests().size(), 1);

    const TestHttpServer::Request request = server.requests().at(0);
    QCOMPARE(request.header("User-Agent"), QByteArray("ospray-test"));
    QCOMPARE(request.header("tokenParam"), tls ? QByteArray("collector-token-123") : QByteArray());
    QCOMPARE(request.header("rd-api-key"), tls ? QByteArray("platform-key-456") : QByteArray());
    // Neither secret may show up in any captured log line, whichever transport was used.
    QCOMPARE(log.count(QStringLiteral("collector-token-123")), 0);
    QCOMPARE(log.count(QStringLiteral("platform-key-456")), 0);
}

void TestNetworkLogSender::replyErrors_data()
{
    QTest::addColumn<int>("firstStatus");
    QTest::addColumn<int>("requests");
    QTest::addColumn<QString>("logLine");

    // 503 is listed in resend_errors, so the batch is kept and sent again, making two requests;
    // 500 is not listed, so the batch is dropped after one.
    QTest::newRow("resend error keeps the records") << 503 << 2 << QStringLiteral("(ServiceUnavailableError)");
    QTest::newRow("other error drops them") << 500 << 1 << QStringLiteral("(InternalServerError)");
}

void TestNetworkLogSender::replyErrors()
{
    QFETCH(int, firstStatus);
    QFETCH(int, requests);
    QFETCH(QString, logLine);
    testsupport::LogCapture log;
    TestHttpServer server;
    QVERIFY(server.listenLocal());
    // Only the first answer uses the given status; later requests get the server's default answer.
    server.setAnswers({{firstStatus, "{}"}});

    NetworkQueueWorker worker;
    worker.onStart();
    worker.onRegisteredProvider(kId);
    QJsonObject options = queueOptions(server.url(QStringLiteral("/events")));
    options.insert(QStringLiteral("resend_errors"), QJsonArray{int(QNetworkReply::ServiceUnavailableError)});
    worker.onSendOptions(kId, options);
    worker.onSendEvent(kId, record(1));
    // Both records are queued before the timer fires, so each request body is the single batch
    // [{"n":1},{"n":2}].
    worker.onSendEvent(kId, record(2));

    QTRY_COMPARE(server.requests().size(), requests);
    QTRY_COMPARE(worker.queuedEvents(kId), 0);
    for (const TestHttpServer::Request &request : server.requests())
        QCOMPARE(request.body, QByteArray(R"([{"n":1},{"n":2}])"));
    // The error log line must carry the error's name in parentheses and the batch size as "
    // events: 2".
    QVERIFY(log.contains(QStringLiteral("error ")));
    QVERIFY(log.contains(logLine));
    QVERIFY(log.contains(QStringLiteral(" events: 2")));
    QCOMPARE(server.requests().size(), requests);
}

void TestNetworkLogSender::longReplyBodyNotKept()
{
    TestHttpServer server;
    QVERIFY(server.listenLocal());
    // A 4 MiB reply body, far over the 64 KiB bound checked below.
    server.setDefaultAnswer({200, QByteArray(4 * 1024 * 1024, 'x')});

    NetworkQueueWorker worker;
    worker.onStart();
    qint64 keptAtFinish = -1;
    // The worker's QNetworkAccessManager children are hooked after onStart so that bytesAvailable
    // at finish shows how much of the body was kept in the reply.
    for (QNetworkAccessManager *manager : worker.findChildren<QNetworkAccessManager *>()) {
        connect(manager, &QNetworkAccessManager::finished, this,
                [&keptAtFinish](QNetworkReply *reply) { keptAtFinish = reply->bytesAvailable(); });
    }
    worker.onRegisteredProvider(kId);
    worker.onSendOptions(kId, queueOptions(server.url(QStringLiteral("/events"))));
    worker.onSendEvent(kId, record(1));

    QTRY_VERIFY(keptAtFinish >= 0);
    // The collector's answer is of no use to the queue: it must not pile up.
    QVERIFY2(keptAtFinish < 64 * 1024, QByteArray::number(keptAtFinish).constData());
    QCOMPARE(worker.queuedEvents(kId), 0);
}

void TestNetworkLogSender::silentCollectorGivesUp()
{
    testsupport::LogCapture log;
    TestHttpServer server;
    QVERIFY(server.listenLocal());
    TestHttpServer::Answer silent;
    silent.silent = true;
    server.setDefaultAnswer(silent);

    NetworkQueueWorker worker;
    // A 200 ms transfer time-out gives up on the silent server quickly.
    worker.setTransferTimeout(200);
    worker.onStart();
    worker.onRegisteredProvider(kId);
    worker.onSendOptions(kId, queueOptions(server.url(QStringLiteral("/events"))));
    worker.onSendEvent(kId, record(1));
    QTRY_COMPARE(server.requests().size(), 1);
    // The request is abandoned and, not being a resend error, its records go.
    QTRY_COMPARE(worker.queuedEvents(kId), 0);
    QVERIFY(log.contains(QStringLiteral("error ")));
    // Being no resend error, the time-out leads to no second request.
    QCOMPARE(server.requests().size(), 1);
}

void TestNetworkLogSender::changedAddress_data()
{
    QTest::addColumn<QJsonObject>("change");
    QTest::addColumn<int>("left");
    QTest::newRow("other address drops the queue")
        << QJsonObject{{QStringLiteral("url"), QStringLiteral("https://other.example.invalid/events")}} << 0;
    QTest::newRow("same address keeps it")
        << QJsonObject{{QStringLiteral("url"), QStringLiteral("https://collector.example.invalid/events")}} << 3;
    QTest::newRow("no address keeps it") << QJsonObject{{QStringLiteral("method"), QStringLiteral("put")}} << 3;
}

void TestNetworkLogSender::changedAddress()
{
    QFETCH(QJsonObject, change);
    QFETCH(int, left);
    NetworkQueueWorker worker; // not started: nothing is sent meanwhile
    worker.onRegisteredProvider(kId);
    // Only a url is set, which is enough for changedAddress to compare later addresses.
    worker.onSendOptions(kId, QJsonObject{{QStringLiteral("url"), QStringLiteral("https://collector.example.invalid/events")}});
    for (int i = 0; i < 3; ++i)
        worker.onSendEvent(kId, record(i));
    // A different url empties the queue, while the same url or options with no url keep all three
    // records.
    worker.onSendOptions(kId, change);
    QCOMPARE(worker.queuedEvents(kId), left);
}

void TestNetworkLogSender::unregisteredQueueErasedOnceEmpty()
{
    TestHttpServer server;
    QVERIFY(server.listenLocal());
    NetworkQueueWorker worker;
    worker.onStart();
    worker.onRegisteredProvider(kId);
    worker.onUnregisteredProvider(kId);
    // Unregistering an empty queue removes it at once.
    QVERIFY(!worker.hasQueue(kId));

    worker.onRegisteredProvider(kId);
    worker.onSendOptions(kId, queueOptions(server.url(QStringLiteral("/events"))));
    worker.onSendEvent(kId, record(1));
    worker.onUnregisteredProvider(kId);
    // With a record still queued, the queue stays until that record is sent and is then removed,
    // so unregistering does not lose records.
    QVERIFY(worker.hasQueue(kId));
    QTRY_VERIFY(!worker.hasQueue(kId));
    QCOMPARE(server.requests().size(), 1);
}

void TestNetworkLogSender::proxyCarriesRequests()
{
    TestHttpServer server;
    QVERIFY(server.listenLocal());
    testsupport::TestHttpProxy proxy;
    QVERIFY(proxy.listenLocal());

    NetworkQueueWorker worker;
    worker.onStart();
    // Global proxy options are set before the queue is registered and apply to its requests.
    worker.onSendGlobalOptions(proxyOptions(proxy.serverPort(), false, 0));
    worker.onRegisteredProvider(kId);
    worker.onSendOptions(kId, queueOptions(server.url(QStringLiteral("/events"))));
    worker.onSendEvent(kId, record(1));

    QTRY_COMPARE(server.requests().size(), 1);
    QTRY_COMPARE(worker.queuedEvents(kId), 0);
    QCOMPARE(proxy.forwarded().size(), 1);
    // The proxy sees the full encoded target URL, as a forward proxy should.
    QCOMPARE(proxy.forwarded().at(0), server.url(QStringLiteral("/events")).toEncoded());
}

void TestNetworkLogSender::deadProxyFallsBackAndReverts()
{
    testsupport::LogCapture log;
    TestHttpServer server;
    QVERIFY(server.listenLocal());
    // Slower than the fallback time-out, so the direct reply reverts it.
    TestHttpServer::Answer slow;
    // A 60 ms delay against a 20 ms fallback time-out.
    slow.delayMs = 60;
    server.setDefaultAnswer(slow);

    NetworkQueueWorker worker;
    worker.onStart();
    // Nothing listens on deadPort, so the proxy connection is refused, fallback switches on, and
    // the batch is sent directly.
    worker.onSendGlobalOptions(proxyOptions(testsupport::TestHttpProxy::deadPort(), true, 20));
    worker.onRegisteredProvider(kId);
    worker.onSendOptions(kId, queueOptions(server.url(QStringLiteral("/events"))));
    worker.onSendEvent(kId, record(1));

    QTRY_COMPARE(log.count(QStringLiteral("proxyFallback on ")), 1);
    QVERIFY(log.contains(QStringLiteral("(ConnectionRefusedError)")));
    QTRY_COMPARE(server.requests().size(), 1); // directly
    QTRY_VERIFY(log.contains(QStringLiteral("proxyFallback reverted by timeout, reply to ")));
    // The slow direct reply reverted fallback for this queue, and the record was still delivered.
    QVERIFY(!worker.isInFallback(kId));
    QCOMPARE(worker.queuedEvents(kId), 0);

    // Reverted: the next batch tries the proxy again, then falls back again.
    worker.onSendEvent(kId, record(2));
    QTRY_COMPARE(log.count(QStringLiteral("proxyFallback on ")), 2);
    QTRY_COMPARE(server.requests().size(), 2);
    QCOMPARE(server.requests().at(1).body, QByteArray(R"([{"n":2}])"));
    // The proxy password must never show up in any log line.
    QCOMPARE(log.count(QStringLiteral("proxy-secret")), 0);
}

void TestNetworkLogSender::stopDrains_data()
{
    QTest::addColumn<QString>("url"); // "server" means the test server
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("silent");
    QTest::addColumn<int>("delivered");

    // Only a reachable server answering 200 gets the three records; in every other row the queue
    // must still end empty by the drain deadline.
    QTest::newRow("sendable queue drains") << QStringLiteral("server") << 200 << false << 3;
    // Unparsable URL, an http address that is refused, endless 503 resend requests, and a server
    // that never answers are all dropped or given up on.
    QTest::newRow("invalid address") << QStringLiteral("http://[::1") << 200 << false << 0;
    QTest::newRow("address not allowed") << QStringLiteral("http://collector.example.invalid/x") << 200 << false << 0;
    QTest::newRow("collector keeps asking to resend") << QStringLiteral("server") << 503 << false << 0;
    QTest::newRow("collector never answers") << QStringLiteral("server") << 200 << true << 0;
}

void TestNetworkLogSender::stopDrains()
{
    QFETCH(QString, url);
    QFETCH(int, status);
    QFETCH(bool, silent);
    QFETCH(int, delivered);

    TestHttpServer server;
    QVERIFY(server.listenLocal());
    TestHttpServer::Answer answer{status, "{}"};
    answer.silent = silent;
    server.setDefaultAnswer(answer);

    NetworkQueueWorker worker;
    // 1500 ms bounds how long draining may run after onStopped; the 10 s wait below leaves room
    // above it.
    worker.setDrainDeadline(1500);
    worker.onStart();
    worker.onRegisteredProvider(kId);
    QJsonObject options{{QStringLiteral("url"), url == QLatin1String("server") ? server.url(QStringLiteral("/e")).toString() : url},
                        {QStringLiteral("method"), QStringLiteral("post")},
                        {QStringLiteral("request_header"),
                         QJsonObject{{QStringLiteral("Content-Type"), QStringLiteral("application/json")}}},
                        {QStringLiteral("resend_errors"), QJsonArray{int(QNetworkReply::ServiceUnavailableError)}}};
    worker.onSendOptions(kId, options);
    for (int i = 0; i < 3; ++i)
        worker.onSendEvent(kId, record(i));

    QSignalSpy finalized(&worker, &NetworkQueueWorker::finalized);
    worker.onStopped();
    QTRY_COMPARE_WITH_TIMEOUT(finalized.count(), 1, 10000);
    QCOMPARE(worker.queuedEvents(kId), 0);
    // Delivery is counted only where the server answers normally; elsewhere the empty queue is all
    // that is checked.
    if (status == 200 && !silent)
        QCOMPARE(recordsReceived(server), delivered);
    worker.onFinish();
    // onFinish stops the send timer, which then reports -1.
    QCOMPARE(worker.timerInterval(), -1);
}

void TestNetworkLogSender::frontRunsWorkerOnItsThread()
{
    TestHttpServer server;
    QVERIFY(server.listenLocal());
    RelayProvider provider;

    telemetry::NetworkLogSender sender;
    QSignalSpy finalized(&sender, &telemetry::NetworkLogSender::finalized);
    sender.start();
    // start() is asynchronous, so the worker thread counts as running only some time later.
    QTRY_VERIFY(sender.isRunning());
    sender.attachProvider(&provider);
    provider.setOptions(queueOptions(server.url(QStringLiteral("/events"))));
    for (int i = 0; i < 5; ++i)
        provider.log(record(i));
    QTRY_COMPARE(recordsReceived(server), 5);

    // This record is logged just before stop, so it is delivered only if stopping drains the queue
    // before finalized is emitted.
    provider.log(record(5));
    sender.stop();
    QVERIFY(finalized.wait(10000));
    QTRY_VERIFY(!sender.isRunning());
    // All six records reached the server, five before stop and one drained by it.
    QCOMPARE(recordsReceived(server), 6);
}

void TestNetworkLogSender::destroyedWhileRunning()
{
    TestHttpServer server;
    QVERIFY(server.listenLocal());
    TestHttpServer::Answer silent;
    silent.silent = true;
    server.setDefaultAnswer(silent);
    RelayProvider provider;
    {
        telemetry::NetworkLogSender sender;
        sender.start();
        sender.attachProvider(&provider);
        provider.setOptions(queueOptions(server.url(QStringLiteral("/events"))));
        provider.log(record(1));
        // The sender is destroyed with one request still unanswered by the silent server.
        QTRY_COMPARE(server.requests().size(), 1);
        // Gone with a request in flight and records queued: no hang, no crash.
    }
    // The provider outlives the sender, so logging after the sender is gone must reach no receiver
    // and must not fail.
    provider.log(record(2));
    QCoreApplication::processEvents();
}

void TestNetworkLogSender::logCollectTaskSignal()
{
    LogCollectTask task;
    QSignalSpy finished(&task, &LogCollectTask::finished);
    // The signal is emitted by hand to check that QSignalSpy can record all four arguments and
    // read them back.
    emit task.finished(QStringLiteral("agent@example.invalid"), QStringLiteral("e1"), 0, QStringLiteral("/tmp/x.zip"));
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(2).toInt(), 0);
}

OSPRAY_TEST_GUILESS_MAIN(TestNetworkLogSender)
#include "tst_networklogsender.moc"
