/*
 * Tests HttpClient against the local test server, with one CA made trusted process-wide in
 * initTestCase and a second one left untrusted. Each test builds a client from a URL and an API
 * key, sends the same session event, and watches signalResponseData, whose first argument is the
 * update flag. It also checks what the server recorded and what was logged. The cases cover header
 * order and body, update-flag parsing, TLS failure, refused and silent servers, the key being
 * withheld over plain HTTP to loopback, refused addresses, and nothing being posted when the
 * address or key is empty.
 */
#include "LogCapture.h"
#include "TestCertificates.h"
#include "TestHttpProxy.h"
#include "TestHttpServer.h"
#include "TestMain.h"

#include "telemetry/HttpClient.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>

using testsupport::TestHttpServer;

namespace {
// 32 bytes in Base64, the form of the platform key.
const QString kApiKey = QStringLiteral("QUHJYDKDF6kAEuuMPA6FEXOKB5DOAexVFSvcVcLyUOJ=");

// The event every test posts; postsSessionInformation compares the request body to its indented
// JSON form.
QJsonObject sessionInformation()
{
    return QJsonObject{{QStringLiteral("event"), QStringLiteral("Connecting")},
                       {QStringLiteral("sessionId"), QStringLiteral("0f5b7c8e-1f0a-4c1e-9d55-3c4b2a1d0e9f")},
                       {QStringLiteral("duration"), QStringLiteral("0")}};
}
} // namespace

class TestHttpClient : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void postsSessionInformation();
    void updateFlag_data();
    void updateFlag();
    void untrustedCertificate();
    void refusedConnection();
    void silentServerGivesUp();
    void plainHttpLoopbackWithholdsKey();
    void refusedAddresses_data();
    void refusedAddresses();
    void nothingPostedWithout_data();
    void nothingPostedWithout();

private:
    // Two separate instances, so mUntrusted's CA never enters the trusted set.
    testsupport::TestCertificates mTrusted;
    testsupport::TestCertificates mUntrusted;
};

// Only the trusted CA is added, before any client is made.
void TestHttpClient::initTestCase()
{
    const QString temp = testsupport::TestEnvironment::current()->tempDir();
    QVERIFY(mTrusted.create(temp + QStringLiteral("/trusted")));
    QVERIFY(mUntrusted.create(temp + QStringLiteral("/untrusted")));
    mTrusted.trustProcessWide();
}

void TestHttpClient::postsSessionInformation()
{
    testsupport::LogCapture log;
    TestHttpServer server;
    server.useTls(mTrusted.serverCertificate(), mTrusted.serverKey());
    QVERIFY(server.listenLocal());
    server.setDefaultAnswer({200, R"({"update": true})"});

    HttpClient client(server.url(QStringLiteral("/rd/log")).toString(), kApiKey);
    QSignalSpy responses(&client, &HttpClient::signalResponseData);
    client.slotSendEventRequest(sessionInformation());
    QVERIFY(responses.wait());
    QCOMPARE(responses.count(), 1);
    QCOMPARE(responses.at(0).at(0).toBool(), true);

    QCOMPARE(server.requests().size(), 1);
    const TestHttpServer::Request request = server.requests().at(0);
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.target, QByteArray("/rd/log"));
    QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
    QCOMPARE(request.header("rd-api-key"), kApiKey.toLatin1());
    const QList<QByteArray> names = request.headerNames();
    // Content-Type must be sent before rd-api-key.
    QVERIFY(names.indexOf("Content-Type") < names.indexOf("rd-api-key"));
    QCOMPARE(request.body, QJsonDocument(sessionInformation()).toJson(QJsonDocument::Indented));

    QVERIFY(log.contains(QStringLiteral("Telvo stats: ")));
    QVERIFY(log.contains(QStringLiteral("Update available: true")));
    // The API key must never appear in the log.
    QCOMPARE(log.count(kApiKey), 0);
}

void TestHttpClient::updateFlag_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("update");

    // Only a JSON boolean true under "update" in a top-level object counts. Strings, numbers,
    // arrays, truncated and non-JSON bodies give false.
    QTest::newRow("true") << 200 << QByteArray(R"({"update":true})") << true;
    QTest::newRow("false") << 200 << QByteArray(R"({"update":false})") << false;
    QTest::newRow("string yes") << 200 << QByteArray(R"({"update":"yes"})") << false;
    QTest::newRow("number 1") << 200 << QByteArray(R"({"update":1})") << false;
    QTest::newRow("missing") << 200 << QByteArray(R"({"other":true})") << false;
    QTest::newRow("empty body") << 200 << QByteArray() << false;
    QTest::newRow("not JSON") << 200 << QByteArray("<html>update</html>") << false;
    QTest::newRow("array") << 200 << QByteArray(R"([{"update":true}])") << false;
    QTest::newRow("truncated") << 200 << QByteArray(R"({"update":tr)") << false;
    // A pad of half the cap keeps the body under it. In the next row the pad alone equals the cap,
    // so the wrapper pushes the body past it and the flag must be false.
    QTest::newRow("large, within the cap")
        << 200 << (QByteArray(R"({"update":true,"pad":")") + QByteArray(HttpClient::kMaxReplySize / 2, 'x') + "\"}")
        << true;
    QTest::newRow("larger than the cap")
        << 200 << (QByteArray(R"({"update":true,"pad":")") + QByteArray(HttpClient::kMaxReplySize, 'x') + "\"}")
        << false;
    // Non-200 statuses give false even when the flag is true.
    QTest::newRow("status 500") << 500 << QByteArray(R"({"update":true})") << false;
    QTest::newRow("status 404") << 404 << QByteArray(R"({"update":true})") << false;
}

void TestHttpClient::updateFlag()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, update);

    TestHttpServer server;
    server.useTls(mTrusted.serverCertificate(), mTrusted.serverKey());
    QVERIFY(server.listenLocal());
    server.setDefaultAnswer({status, body});

    HttpClient client(server.url(QStringLiteral("/rd/log")).toString(), kApiKey);
    QSignalSpy responses(&client, &HttpClient::signalResponseData);
    testsupport::LogCapture log;
    client.slotSendEventRequest(sessionInformation());
    QVERIFY(responses.wait());
    QCOMPARE(responses.count(), 1);
    QCOMPARE(responses.at(0).at(0).toBool(), update);
    // updateFlagFromReply is also checked directly, but only for bodies the client would read:
    // status 200 and within the cap.
    if (status == 200 && body.size() <= HttpClient::kMaxReplySize)
        QCOMPARE(HttpClient::updateFlagFromReply(body), update);
    // What the server sent reaches the log as a bounded line.
    for (const QString &line : log.lines())
        QVERIFY2(line.size() < 1024, qPrintable(line.left(200)));
}

void TestHttpClient::untrustedCertificate()
{
    TestHttpServer server;
    server.useTls(mUntrusted.serverCertificate(), mUntrusted.serverKey());
    QVERIFY(server.listenLocal());
    server.setDefaultAnswer({200, R"({"update":true})"});

    HttpClient client(server.url(QStringLiteral("/rd/log")).toString(), kApiKey);
    QSignalSpy responses(&client, &HttpClient::signalResponseData);
    // QTest fails the test if no warning with this prefix arrives.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^ssl error happend ")));
    client.slotSendEventRequest(sessionInformation());
    // With a certificate from the untrusted CA, two false signals are expected and the server
    // records no request. QTRY_COMPARE polls until the count matches or the timeout ends.
    QTRY_COMPARE(responses.count(), 2);
    QCOMPARE(responses.at(0).at(0).toBool(), false);
    QCOMPARE(responses.at(1).at(0).toBool(), false);
    QVERIFY(server.requests().isEmpty());
}

void TestHttpClient::refusedConnection()
{
    // Nothing listens on deadPort, so the connection is refused.
    const QString url = QStringLiteral("http://127.0.0.1:%1/rd/log").arg(testsupport::TestHttpProxy::deadPort());
    HttpClient client(url, kApiKey);
    QSignalSpy responses(&client, &HttpClient::signalResponseData);
    client.slotSendEventRequest(sessionInformation());
    QVERIFY(responses.wait());
    QCOMPARE(responses.count(), 1);
    QCOMPARE(responses.at(0).at(0).toBool(), false);
}

void TestHttpClient::silentServerGivesUp()
{
    TestHttpServer server;
    QVERIFY(server.listenLocal());
    TestHttpServer::Answer silent;
    silent.silent = true;
    server.setDefaultAnswer(silent);

    HttpClient client(server.url(QStringLiteral("/rd/log")).toString(), kApiKey);
    // A 300 ms transfer timeout ends the wait. The server has recorded the request but never
    // answers it.
    client.setTransferTimeout(300);
    QSignalSpy responses(&client, &HttpClient::signalResponseData);
    client.slotSendEventRequest(sessionInformation());
    QVERIFY(responses.wait());
    QCOMPARE(responses.count(), 1);
    QCOMPARE(responses.at(0).at(0).toBool(), false);
    QCOMPARE(server.requests().size(), 1);
}

void TestHttpClient::plainHttpLoopbackWithholdsKey()
{
    TestHttpServer server;
    QVERIFY(server.listenLocal());
    server.setDefaultAnswer({200, R"({"update":true})"});

    HttpClient client(server.url(QStringLiteral("/rd/log")).toString(), kApiKey);
    QSignalSpy responses(&client, &HttpClient::signalResponseData);
    client.slotSendEventRequest(sessionInformation());
    QVERIFY(responses.wait());
    QCOMPARE(responses.at(0).at(0).toBool(), true);
    QCOMPARE(server.requests().size(), 1);
    QVERIFY(!server.requests().at(0).hasHeader("rd-api-key"));
    QCOMPARE(server.requests().at(0).header("Content-Type"), QByteArray("application/json"));
}

void TestHttpClient::refusedAddresses_data()
{
    QTest::addColumn<QString>("url");
    // Refused addresses: plain http to a non-loopback host, a non-http scheme, an empty host and a
    // relative path.
    QTest::newRow("http to another host") << QStringLiteral("http://plugins.example.invalid/rd/log");
    QTest::newRow("ftp") << QStringLiteral("ftp://127.0.0.1/rd/log");
    QTest::newRow("no host") << QStringLiteral("https:///rd/log");
    QTest::newRow("relative") << QStringLiteral("rd/log");
}

void TestHttpClient::refusedAddresses()
{
    QFETCH(QString, url);
    HttpClient client(url, kApiKey);
    QSignalSpy responses(&client, &HttpClient::signalResponseData);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Telvo stats not sent")));
    client.slotSendEventRequest(sessionInformation());
    // Checked without waiting, so the false signal must come during slotSendEventRequest itself.
    QCOMPARE(responses.count(), 1);
    QCOMPARE(responses.at(0).at(0).toBool(), false);
}

void TestHttpClient::nothingPostedWithout_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("apiKey");
    QTest::newRow("address (on-premise)") << QString() << kApiKey;
    QTest::newRow("API key") << QStringLiteral("https://127.0.0.1:1/rd/log") << QString();
}

void TestHttpClient::nothingPostedWithout()
{
    QFETCH(QString, url);
    QFETCH(QString, apiKey);
    HttpClient client(url, apiKey);
    QSignalSpy responses(&client, &HttpClient::signalResponseData);
    client.slotSendEventRequest(sessionInformation());
    // Processing events gives any queued emission its chance, so a zero count means none was made.
    QCoreApplication::processEvents();
    QCOMPARE(responses.count(), 0);
}

OSPRAY_TEST_GUILESS_MAIN(TestHttpClient)
#include "tst_httpclient.moc"
