#include "TestMain.h"

#include "app/ipc/IpcFrameSplitter.h"
#include "app/ipc/IpcLogText.h"
#include "app/ipc/IpcMessage.h"

using remote::ipc::IpcFrameSplitter;

class TestIpcCodec : public QObject
{
    Q_OBJECT
private slots:
    void decode_data();
    void decode();
    void encode_data();
    void encode();
    void split_data();
    void split();
    void pendingCap();
    void messageCap_data();
    void messageCap();
    void logText_data();
    void logText();
    void logLine_data();
    void logLine();
};

void TestIpcCodec::decode_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("payload");
    QTest::newRow("empty") << "" << "" << "";
    QTest::newRow("no colon") << "  READY \t" << "READY" << "";
    QTest::newRow("trimmed") << " START : {\"a\":1} " << "START" << "{\"a\":1}";
    QTest::newRow("leading colon") << ":payload" << "" << "payload";
    QTest::newRow("colons in payload") << "LOG_AUDIT:{\"t\":\"12:30:00\"}" << "LOG_AUDIT" << "{\"t\":\"12:30:00\"}";
    QTest::newRow("empty payload") << "CLOSE:" << "CLOSE" << "";
}

void TestIpcCodec::decode()
{
    QFETCH(QString, text);
    const IpcMessage message = IpcMessage::fromText(text);
    QTEST(message.command, "command");
    QTEST(message.payload.toString(), "payload");
}

void TestIpcCodec::encode_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QVariant>("payload");
    QTest::addColumn<QString>("text");
    QTest::newRow("empty payload") << "READY" << QVariant(QString()) << "READY:";
    QTest::newRow("integer") << "ABOUT_TO_CLOSE" << QVariant(1) << "ABOUT_TO_CLOSE:1";
    QTest::newRow("bytes up to NUL") << "X" << QVariant(QByteArray("ab\0cd", 5)) << "X:ab";
    QTest::newRow("no conversion") << "X" << QVariant::fromValue(QVariantMap{{"a", 1}}) << "X:";
}

void TestIpcCodec::encode()
{
    QFETCH(QString, command);
    QFETCH(QVariant, payload);
    QTEST((IpcMessage{command, payload}.toText()), "text");
}

void TestIpcCodec::split_data()
{
    QTest::addColumn<QList<QByteArray>>("reads");
    QTest::addColumn<QList<QByteArray>>("messages");
    QTest::addColumn<int>("pending");
    QTest::newRow("two in one read") << QList<QByteArray>{QByteArray("A:1\0B:2\0", 8)} << QList<QByteArray>{"A:1", "B:2"} << 0;
    QTest::newRow("one over three reads") << QList<QByteArray>{"STA", "RT:{", QByteArray("}\0", 2)} << QList<QByteArray>{"START:{}"} << 0;
    QTest::newRow("lone NUL") << QList<QByteArray>{QByteArray("\0", 1)} << QList<QByteArray>{""} << 0;
    QTest::newRow("tail waits") << QList<QByteArray>{QByteArray("A:\0B", 4)} << QList<QByteArray>{"A:"} << 1;
    QTest::newRow("no terminator") << QList<QByteArray>{"abc", "def"} << QList<QByteArray>{} << 6;
}

void TestIpcCodec::split()
{
    QFETCH(QList<QByteArray>, reads);
    QFETCH(QList<QByteArray>, messages);
    IpcFrameSplitter splitter;
    QList<QByteArray> got;
    for (const QByteArray &read : reads)
        got += splitter.feed(read);
    QCOMPARE(got, messages);
    QTEST(splitter.pendingSize(), "pending");
}

void TestIpcCodec::pendingCap()
{
    IpcFrameSplitter splitter;
    bool overflow = true;
    splitter.feed(QByteArray(IpcFrameSplitter::kMaxMessageBytes, 'x'), &overflow);
    QVERIFY(!overflow);
    splitter.feed("y", &overflow);
    QVERIFY(overflow);
    QCOMPARE(splitter.pendingSize(), 0);
    QCOMPARE(splitter.feed(QByteArray("ok\0", 3)), QList<QByteArray>{"ok"});
}

namespace {

constexpr int kCap = IpcFrameSplitter::kMaxMessageBytes;

// n bytes of a message's body, without copying a buffer of that size.
QByteArray body(int n)
{
    static const QByteArray filler(kCap + 2 * 65536, 'x');
    return QByteArray::fromRawData(filler.constData(), n);
}

QByteArray ended(int n)
{
    return body(n) + '\0';
}

} // namespace

// The cap bounds the message, not what waits: the same bytes give the same
// messages and the same overflow however the reads fall.
void TestIpcCodec::messageCap_data()
{
    QTest::addColumn<QList<QByteArray>>("reads");
    QTest::addColumn<QList<int>>("sizes");   // of the messages returned
    QTest::addColumn<int>("overflowRead");   // the read that passes the cap, -1 none

    const QByteArray next("B:\0", 3);
    QTest::newRow("exactly the cap") << QList<QByteArray>{ended(kCap) + next} << QList<int>{kCap, 2} << -1;
    QTest::newRow("cap + 1 in one read") << QList<QByteArray>{ended(kCap + 1) + next} << QList<int>{} << 0;
    QTest::newRow("a message before cap + 1") << QList<QByteArray>{QByteArray("A:\0", 3) + ended(kCap + 1)}
                                               << QList<int>{2} << 0;
    QTest::newRow("cap - 10, then 64 KiB that ends it")
        << QList<QByteArray>{body(kCap - 10), ended(65536) + next} << QList<int>{} << 1;
    QTest::newRow("cap - 10, then its end at the cap")
        << QList<QByteArray>{body(kCap - 10), ended(10) + next} << QList<int>{kCap, 2} << -1;
    QTest::newRow("byte by byte up to the cap")
        << QList<QByteArray>{body(kCap - 2), "x", "x", QByteArray(1, '\0'), next} << QList<int>{kCap, 2} << -1;
    QTest::newRow("byte by byte past the cap")
        << QList<QByteArray>{body(kCap - 2), "x", "x", "x", QByteArray(1, '\0'), next} << QList<int>{} << 3;
    QTest::newRow("no terminator past the cap") << QList<QByteArray>{body(kCap), "y"} << QList<int>{} << 1;
}

void TestIpcCodec::messageCap()
{
    QFETCH(QList<QByteArray>, reads);
    QFETCH(int, overflowRead);
    IpcFrameSplitter splitter;
    QList<int> sizes;
    int overflowAt = -1;
    for (int i = 0; i < reads.size() && overflowAt < 0; ++i) {
        bool overflow = false;
        const QList<QByteArray> messages = splitter.feed(reads.at(i), &overflow);
        for (const QByteArray &message : messages) {
            QVERIFY(message.size() <= kCap);
            sizes << message.size();
        }
        if (overflow)
            overflowAt = i; // the link closes here: nothing more is read
    }
    QTEST(sizes, "sizes");
    QCOMPARE(overflowAt, overflowRead);
    QCOMPARE(splitter.pendingSize(), 0);
}

void TestIpcCodec::logText_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QByteArray>("logged");
    QTest::newRow("other command") << QByteArray("AUTH:session-1") << QByteArray("AUTH:session-1");
    QTest::newRow("start masks")
        << QByteArray(R"(start:{"link":"kvr://0123?params=c2VjcmV0","xmpp":{"host":"h","password":"pw"},"user":"u"})")
        << QByteArray(R"(start:{"link":"***","user":"u","xmpp":{"host":"h","password":"***"}})");
    QTest::newRow("start not json") << QByteArray("START:[\"pw\"]") << QByteArray("START:***");
    // Names the dispatcher takes as START: decoded as it decodes them.
    QTest::newRow("start after a no-break space")
        << QByteArray("\xC2\xA0START:{\"xmpp\":{\"password\":\"pw\"}}") << QByteArray(R"(START:{"xmpp":{"password":"***"}})");
    QTest::newRow("start with a long s") << QByteArray("\xC5\xBFTART\xE2\x80\x83:{\"link\":\"kvr://secret\"}")
                                         << QByteArray("\xC5\xBFTART:{\"link\":\"***\"}");
    // A name without a row: nothing of the payload, and the name only when
    // it is a command word.
    QTest::newRow("no row") << QByteArray("FOO: bar") << QByteArray("FOO:***");
    QTest::newRow("no row, garbled start")
        << QByteArray("S\xC3\x9F" "ART:{\"xmpp\":{\"password\":\"pw\"}}") << QByteArray("<5 characters>:***");
    QTest::newRow("no row, no payload") << QByteArray("FOO:") << QByteArray("FOO:");
    QTest::newRow("record on a channel without a row, no JSON") << QByteArray("LOG_X:agent-1") << QByteArray("LOG_X:***");
}

void TestIpcCodec::logText()
{
    QFETCH(QByteArray, message);
    QTEST(remote::ipc::ipcLogText(message), "logged");
}

void TestIpcCodec::logLine_data()
{
    using remote::ipc::kLogBeginning;
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QString>("logged");
    QTest::newRow("short") << QByteArray("AUTH:session-1") << "'AUTH:session-1' (14 bytes)";
    QTest::newRow("empty") << QByteArray() << "':' (0 bytes)";
    QTest::newRow("length in bytes") << QByteArray("DEVICE_INFO:\xC3\xA9") << "'DEVICE_INFO:\u00E9' (14 bytes)";
    QTest::newRow("one line") << QByteArray("STATUS:{\n\t\"a\":\r1\x01}\n")
                              << R"('STATUS:{\n\t"a":\r1\x01}' (19 bytes))";
    const QByteArray large = "DEVICE_INFO:{\"deviceName\":\"" + QByteArray(1 << 20, 'x') + "\"}";
    QTest::newRow("large") << large
                           << "'" + QString::fromLatin1(large.left(kLogBeginning)) + "...' (" + QString::number(large.size())
            + " bytes)";
    // Cut before a pair that the bound would split.
    const QByteArray emoji = "DEVICE_INFO:" + QByteArray(kLogBeginning - 13, 'x') + "\xF0\x9F\x98\x80tail";
    QTest::newRow("never half a pair") << emoji
                                       << "'DEVICE_INFO:" + QString(kLogBeginning - 13, QLatin1Char('x')) + "...' ("
            + QString::number(emoji.size()) + " bytes)";
    // Masked first, then cut.
    const QByteArray start = R"(START:{"xmpp":{"password":"pw"},"link":"kvr://)" + QByteArray(4096, 's') + "\"}";
    QTest::newRow("masked, then cut") << start << "'START:{\"link\":\"***\",\"xmpp\":{\"password\":\"***\"}}' ("
            + QString::number(start.size()) + " bytes)";
    QTest::newRow("placeholders kept") << QByteArray("STATUS:%1 %2") << "'STATUS:%1 %2' (12 bytes)";
    // A command without a row: its name when it is a command word, else the
    // name's length; the payload never.
    QTest::newRow("no row") << QByteArray("FOO:bar") << "'FOO:***' (7 bytes)";
    QTest::newRow("no row, lower case") << QByteArray("foo:bar") << "'<3 characters>:***' (7 bytes)";
    QTest::newRow("no row, garbled start") << QByteArray("ST\xC3\xBF") + R"(ART:{"xmpp":{"password":"Garbled-Secret-7"}})"
                                           << "'<6 characters>:***' (48 bytes)";
    QTest::newRow("no row, the rest of a start cut by a NUL")
        << QByteArray(R"(Of-It","port":5222},"user":"u"})") << "'<13 characters>:***' (31 bytes)";
    QTest::newRow("no row, no colon") << QByteArray(R"(Of-It"}})") << "'<8 characters>:' (8 bytes)";
    QTest::newRow("no row, a long word") << QByteArray("A" + QByteArray(32, 'B') + ":x") << "'<33 characters>:***' (35 bytes)";
    QTest::newRow("no row, a name of megabytes") << QByteArray(1 << 20, '"') << "'<1048576 characters>:' (1048576 bytes)";
}

void TestIpcCodec::logLine()
{
    QFETCH(QByteArray, message);
    QTEST(remote::ipc::ipcLogLine(message), "logged");
    // The same from the text the dispatcher decodes.
    const QString text = QString::fromUtf8(message);
    QTEST(remote::ipc::ipcLogLine(IpcMessage::fromText(text), text), "logged");
}

OSPRAY_TEST_GUILESS_MAIN(TestIpcCodec)
#include "tst_ipccodec.moc"
