/*
 * Tests the viewer's IPC link at the byte level: each message is text ended by a NUL byte. The
 * client tests write raw bytes from a plain QLocalSocket to check how IpcLocalClient splits, joins
 * and caps frames, and read raw bytes back to check what it sends. The server tests go the other
 * way: they drive IpcLocalServer and IpcTcpServer and match each message and disconnect to the
 * descriptor reported when the client connected. Each test builds its own link under the same
 * process-based name and tears it down when it returns.
 */
#include "TestMain.h"

#include "app/ipc/IpcFrameSplitter.h"
#include "app/ipc/IpcLocalClient.h"
#include "app/ipc/IpcLocalServer.h"
#include "app/ipc/IpcMessage.h"
#include "app/ipc/IpcTcpClient.h"
#include "app/ipc/IpcTcpServer.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QTcpSocket>

#include <sys/ioctl.h>

using namespace remote::ipc;

namespace {

// A raw controller socket and the viewer's client connected to it.
struct ConnectedClient
{
    QLocalServer server;
    IpcLocalClient client;
    // The spies are members built after `client`, so they exist before connect() runs and catch a
    // signal emitted during the handshake.
    QSignalSpy connected{&client, &IpcLocalClient::onIpcConnected};
    QSignalSpy disconnected{&client, &IpcLocalClient::onIpcDisconnected};
    QSignalSpy received{&client, &IpcLocalClient::onReceiveMessage};
    // Set by connect(); the socket comes from nextPendingConnection(), so `server` owns it.
    QLocalSocket *peer = nullptr;

    // Returns false if the name cannot be listened on or no connection arrives within 5 s.
    bool connect(const QString &name)
    {
        if (!server.listen(name))
            return false;
        client.setServerName(server.fullServerName());
        client.open();
        if (!server.waitForNewConnection(5000))
            return false;
        peer = server.nextPendingConnection();
        // The count covers an onIpcConnected already emitted while waiting for the connection, and
        // the wait covers one still to come.
        return connected.count() == 1 || connected.wait();
    }
};

} // namespace

class TestIpcLink : public QObject
{
    Q_OBJECT
private slots:
    void clientReceivesSplitAndCoalescedMessages();
    void clientSendsFramedMessages();
    void clientFailedConnectDisconnects();
    void clientPeerCloseDropsPendingBytes();
    void clientMessageCap_data();
    void clientMessageCap();
    void localServerTracksClients();
    void tcpRoundTrip();

private:
    // Unique per process, not per test; the tests reuse it one after another.
    static QString uniqueName() { return QStringLiteral("ospray-ipc-test-%1").arg(QCoreApplication::applicationPid()); }
};

void TestIpcLink::clientReceivesSplitAndCoalescedMessages()
{
    ConnectedClient link;
    QVERIFY(link.connect(uniqueName()));
    QVERIFY(link.client.isOpen());
    QLocalSocket *peer = link.peer;
    QSignalSpy &received = link.received;

    // An explicit length of 16 is needed because the literal holds NULs: "SHOW:" plus NUL (6),
    // "CLOSE:" plus NUL (7) and "STA" (3). Two frames complete at once, and "STA" must stay
    // pending.
    peer->write(QByteArray("SHOW:\0CLOSE:\0STA", 16));
    QTRY_COMPARE(received.count(), 2);
    // The flush sends this middle piece on its own, so "START:{\"u\":1}" is joined from three
    // writes.
    peer->write("RT:{\"u\":");
    peer->flush();
    peer->write(QByteArray("1}\0", 3));
    QTRY_COMPARE(received.count(), 3);
    QCOMPARE(received.at(0).at(0).toString(), QStringLiteral("SHOW:"));
    QCOMPARE(received.at(1).at(0).toString(), QStringLiteral("CLOSE:"));
    QCOMPARE(received.at(2).at(0).toString(), QStringLiteral("START:{\"u\":1}"));
}

void TestIpcLink::clientSendsFramedMessages()
{
    ConnectedClient link;
    QVERIFY(link.connect(uniqueName()));
    IpcLocalClient &client = link.client;

    // An empty value still gives "READY:" with its colon, as the expected bytes show.
    QVERIFY(client.send(IpcMessage{QStringLiteral("READY"), QString()}.toText()));
    QVERIFY(client.send(IpcMessage{QStringLiteral("ABOUT_TO_CLOSE"), 1}.toText()));
    QVERIFY(client.waitForBytesWritten(5000));
    // 24 bytes: "READY:" plus NUL is 7, and "ABOUT_TO_CLOSE:1" plus NUL is 17.
    const QByteArray expected("READY:\0ABOUT_TO_CLOSE:1\0", 24);
    QByteArray got;
    // Reads arrive in pieces, so they are added up until at least the expected size has come.
    QTRY_VERIFY((got += link.peer->readAll()).size() >= expected.size());
    QCOMPARE(got, expected);
}

void TestIpcLink::clientFailedConnectDisconnects()
{
    IpcLocalClient client;
    QSignalSpy disconnected(&client, &IpcLocalClient::onIpcDisconnected);
    client.setServerName(uniqueName() + QStringLiteral("-absent"));
    client.open();
    // The count covers a disconnect emitted from inside open() itself.
    QVERIFY(disconnected.count() == 1 || disconnected.wait());
    QVERIFY(!client.isOpen());
    QVERIFY(!client.send(QStringLiteral("AUTH:x")));
    QCOMPARE(client.socketDescriptor(), qintptr(-1));
}

void TestIpcLink::clientPeerCloseDropsPendingBytes()
{
    ConnectedClient link;
    QVERIFY(link.connect(uniqueName()));
    // There is no NUL, so this is a frame that never ends; closing the link must drop it, not
    // deliver it.
    link.peer->write("unfinished");
    link.peer->flush();
    link.peer->disconnectFromServer();
    QTRY_COMPARE(link.disconnected.count(), 1);
    QCOMPARE(link.received.count(), 0);
    QVERIFY(!link.client.send(QStringLiteral("READY:")));
}

void TestIpcLink::clientMessageCap_data()
{
    constexpr int kCap = IpcFrameSplitter::kMaxMessageBytes;
    QTest::addColumn<int>("first");  // bytes of the message the client has read
    QTest::addColumn<int>("second"); // bytes that end it, in one write, followed by the next message
    QTest::addColumn<bool>("accepted");
    // "A:" is 3 bytes, then cap-10 plus 10 gives a message of exactly kCap bytes, which must still
    // be delivered.
    QTest::newRow("ends at the cap") << kCap - 10 << 10 << true;
    // cap-10 plus 65536 goes past the cap long before the NUL, so the link closes.
    QTest::newRow("cap - 10, then 64 KiB") << kCap - 10 << 65536 << false;
}

// A message past the cap closes the link, and nothing after it is taken for
// a message: it is the one message that never completes within the cap.
void TestIpcLink::clientMessageCap()
{
    QFETCH(int, first);
    QFETCH(int, second);
    QFETCH(bool, accepted);
    ConnectedClient link;
    QVERIFY(link.connect(uniqueName()));
    // "A:" is a whole message, so `received` counts 1 before the long one starts.
    link.peer->write(QByteArray("A:\0", 3) + QByteArray(first, 'x'));
    // Everything written so far is in the client's splitter: nothing waits
    // in the peer or in the socket between them.
    const int descriptor = int(link.client.socketDescriptor());
    QVERIFY(descriptor >= 0);
    const auto unread = [descriptor] {
        int bytes = -1;
        // A failed ioctl gives -1, so the wait keeps going instead of passing.
        return ioctl(descriptor, FIONREAD, &bytes) == 0 ? bytes : -1;
    };
    // The 30 s timeout leaves room to move a message near the cap through the socket.
    QTRY_VERIFY_WITH_TIMEOUT(link.peer->bytesToWrite() == 0 && unread() == 0, 30000);
    QCOMPARE(link.received.count(), 1);
    QCOMPARE(link.disconnected.count(), 0);

    // After the tail come a NUL ending the long message and a full "B:" frame, 4 bytes with their
    // NULs.
    link.peer->write(QByteArray(second, 'x') + QByteArray("\0B:\0", 4));
    if (accepted) {
        QTRY_COMPARE(link.received.count(), 3);
        // In the accepted row this is (kCap-10)+10 = kCap characters.
        QCOMPARE(link.received.at(1).at(0).toString().size(), first + second);
        QCOMPARE(link.received.at(2).at(0).toString(), QStringLiteral("B:"));
        QVERIFY(link.client.isOpen());
    } else {
        QTRY_COMPARE(link.disconnected.count(), 1);
        // Only "A:" was delivered: neither the oversized message nor the "B:" behind it.
        QCOMPARE(link.received.count(), 1);
        QVERIFY(!link.client.isOpen());
    }
}

void TestIpcLink::localServerTracksClients()
{
    IpcLocalServer server;
    QSignalSpy clientConnected(&server, &IpcLocalServer::sigClientConnected);
    QSignalSpy received(&server, &IpcLocalServer::sigMessageReceived);
    QSignalSpy clientDisconnected(&server, &IpcLocalServer::sigClientDisconnected);
    QVERIFY(server.listen(uniqueName()));

    QLocalSocket socket;
    socket.connectToServer(server.fullServerName());
    QVERIFY(socket.waitForConnected(5000));
    QTRY_COMPARE(clientConnected.count(), 1);
    // This descriptor identifies the same client in the later message and disconnect signals.
    const auto descriptor = clientConnected.at(0).at(0).value<SocketDescriptor>();

    // 11 bytes: "AUTH:42" plus NUL (8) and "REA" (3), which is held until "DY:\0" completes
    // "READY:".
    socket.write(QByteArray("AUTH:42\0REA", 11));
    socket.flush();
    socket.write(QByteArray("DY:\0", 4));
    socket.flush();
    QTRY_COMPARE(received.count(), 2);
    QCOMPARE(received.at(0).at(0).value<SocketDescriptor>(), descriptor);
    QCOMPARE(received.at(0).at(1).toString(), QStringLiteral("AUTH:42"));
    QCOMPARE(received.at(1).at(1).toString(), QStringLiteral("READY:"));

    QVERIFY(server.send(descriptor, QStringLiteral("CLOSE:")));
    // 7 bytes: the server adds the NUL after "CLOSE:".
    QTRY_COMPARE(socket.bytesAvailable(), qint64(7));
    QCOMPARE(socket.readAll(), QByteArray("CLOSE:\0", 7));

    socket.disconnectFromServer();
    QTRY_COMPARE(clientDisconnected.count(), 1);
    QCOMPARE(clientDisconnected.at(0).at(0).value<SocketDescriptor>(), descriptor);
    // A disconnected client is removed from the list, not just signalled.
    QVERIFY(server.clients().isEmpty());
}

void TestIpcLink::tcpRoundTrip()
{
    IpcTcpServer server;
    QSignalSpy clientConnected(&server, &IpcTcpServer::sigClientConnected);
    QSignalSpy serverReceived(&server, &IpcTcpServer::sigMessageReceived);
    QSignalSpy clientDisconnected(&server, &IpcTcpServer::sigClientDisconnected);
    // No port is given, so the test reads the one the server got from serverPort().
    QVERIFY(server.listen(QHostAddress::LocalHost));

    IpcTcpClient client;
    QSignalSpy connected(&client, &IpcTcpClient::onIpcConnected);
    QSignalSpy clientReceived(&client, &IpcTcpClient::onReceiveMessage);
    QSignalSpy disconnected(&client, &IpcTcpClient::onIpcDisconnected);
    client.open(QHostAddress::LocalHost, server.serverPort());
    QVERIFY(connected.wait());
    QTRY_COMPARE(clientConnected.count(), 1);
    const auto descriptor = clientConnected.at(0).at(0).value<SocketDescriptor>();

    QVERIFY(client.send(QStringLiteral("AUTH:7")));
    QTRY_COMPARE(serverReceived.count(), 1);
    QCOMPARE(serverReceived.at(0).at(1).toString(), QStringLiteral("AUTH:7"));
    QVERIFY(server.send(descriptor, QStringLiteral("START:{}")));
    QTRY_COMPARE(clientReceived.count(), 1);
    QCOMPARE(clientReceived.at(0).at(0).toString(), QStringLiteral("START:{}"));

    // Closing the server must end the open connection on both sides, each reporting once, and
    // leave the client unable to send.
    server.close();
    QTRY_COMPARE(disconnected.count(), 1);
    QCOMPARE(clientDisconnected.count(), 1);
    QVERIFY(!client.send(QStringLiteral("READY:")));
}

OSPRAY_TEST_GUILESS_MAIN(TestIpcLink)
#include "tst_ipclink.moc"
