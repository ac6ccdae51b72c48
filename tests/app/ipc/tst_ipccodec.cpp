/*
 * Qt Test cases for the IPC codec: IpcMessage's text decoding and encoding, IpcFrameSplitter's
 * splitting of a byte stream at NUL bytes and its size cap, and the log helpers. Those helpers are
 * ipcLogText, ipcLogLine and ipcDispatchLine, which mask payloads and shorten lines. Each _data
 * function builds named rows that the test of the same name runs once per row. The cap tests feed
 * the same bytes in different reads to show the outcome depends on message size, not on how reads
 * fall. The log tests pin, for each direction, which payload parts are shown, masked or reduced to
 * the name's length.
 */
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
    void dispatchedPayloadOfBytes_data();
    void dispatchedPayloadOfBytes();
};

void TestIpcCodec::decode_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("payload");
    QTest::newRow("empty") << "" << "" << "";
    // With no colon the whole trimmed text is the command and the payload is empty; around a colon
    // both sides are trimmed.
    QTest::newRow("no colon") << "  READY \t" << "READY" << "";
    QTest::newRow("trimmed") << " START : {\"a\":1} " << "START" << "{\"a\":1}";
    // Only the first colon splits, so a leading colon gives an empty command and later colons stay
    // in the payload.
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
    // Expected form is command, colon, payload as text; an empty string leaves just the colon.
    QTest::newRow("empty payload") << "READY" << QVariant(QString()) << "READY:";
    QTest::newRow("integer") << "ABOUT_TO_CLOSE" << QVariant(1) << "ABOUT_TO_CLOSE:1";
    // A byte array payload is expected to stop at its first NUL, so 'ab', NUL, 'cd' encodes as
    // 'ab'.
    QTest::newRow("bytes up to NUL") << "X" << QVariant(QByteArray("ab\0cd", 5)) << "X:ab";
    // A map has no text conversion and leaves nothing after the colon.
    QTest::newRow("no conversion") << "X" << QVariant::fromValue(QVariantMap{{"a", 1}}) << "X:";
}

void TestIpcCodec::encode()
{
    QFETCH(QString, command);
    QFETCH(QVariant, payload);
    // The extra parentheses keep the initializer's comma from splitting the macro's arguments.
    QTEST((IpcMessage{command, payload}.toText()), "text");
}

void TestIpcCodec::split_data()
{
    QTest::addColumn<QList<QByteArray>>("reads");
    QTest::addColumn<QList<QByteArray>>("messages");
    QTest::addColumn<int>("pending");
    // Each NUL ends one message, returned without it; pending counts bytes held back waiting for
    // the next NUL.
    QTest::newRow("two in one read") << QList<QByteArray>{QByteArray("A:1\0B:2\0", 8)} << QList<QByteArray>{"A:1", "B:2"} << 0;
    QTest::newRow("one over three reads") << QList<QByteArray>{"STA", "RT:{", QByteArray("}\0", 2)} << QList<QByteArray>{"START:{}"} << 0;
    // A lone NUL yields one empty message.
    QTest::newRow("lone NUL") << QList<QByteArray>{QByteArray("\0", 1)} << QList<QByteArray>{""} << 0;
    // The 'B' after the last NUL stays pending: 1 byte.
    QTest::newRow("tail waits") << QList<QByteArray>{QByteArray("A:\0B", 4)} << QList<QByteArray>{"A:"} << 1;
    // With no NUL all 6 bytes wait and nothing is returned.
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
    // Pending of exactly kMaxMessageBytes is still allowed.
    splitter.feed(QByteArray(IpcFrameSplitter::kMaxMessageBytes, 'x'), &overflow);
    QVERIFY(!overflow);
    // One more byte with no NUL passes the cap: overflow is reported and the pending bytes are
    // dropped to 0.
    splitter.feed("y", &overflow);
    QVERIFY(overflow);
    QCOMPARE(splitter.pendingSize(), 0);
    // After an overflow the splitter starts afresh, so a later whole message comes through.
    QCOMPARE(splitter.feed(QByteArray("ok\0", 3)), QList<QByteArray>{"ok"});
}

namespace {

constexpr int kCap = IpcFrameSplitter::kMaxMessageBytes;

// n bytes of a message's body, without copying a buffer of that size.
QByteArray body(int n)
{
    // One static buffer of kCap plus two 64 KiB chunks covers the largest body asked for;
    // fromRawData wraps its first n bytes without copying, and being static it outlives every row.
    static const QByteArray filler(kCap + 2 * 65536, 'x');
    return QByteArray::fromRawData(filler.constData(), n);
}

QByteArray ended(int n)
{
    // Appending the NUL copies the n bytes into a buffer of its own.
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

    // A short message after the big one shows whether the splitter still delivers once the cap is
    // reached.
    const QByteArray next("B:\0", 3);
    // A body of exactly kCap is accepted, then 'B:' follows.
    QTest::newRow("exactly the cap") << QList<QByteArray>{ended(kCap) + next} << QList<int>{kCap, 2} << -1;
    // kCap + 1 before its NUL overflows on read 0 and nothing is returned, not even the 'B:' after
    // it.
    QTest::newRow("cap + 1 in one read") << QList<QByteArray>{ended(kCap + 1) + next} << QList<int>{} << 0;
    // 'A:' completes before the oversized body, so it is returned though the same read overflows.
    QTest::newRow("a message before cap + 1") << QList<QByteArray>{QByteArray("A:\0", 3) + ended(kCap + 1)}
                                               << QList<int>{2} << 0;
    // kCap - 10 pending plus 65536 more overflows on read 1, though neither read alone passes the
    // cap.
    QTest::newRow("cap - 10, then 64 KiB that ends it")
        << QList<QByteArray>{body(kCap - 10), ended(65536) + next} << QList<int>{} << 1;
    // kCap - 10 plus 10 is exactly kCap, so the message is whole.
    QTest::newRow("cap - 10, then its end at the cap")
        << QList<QByteArray>{body(kCap - 10), ended(10) + next} << QList<int>{kCap, 2} << -1;
    // kCap - 2 plus two single bytes reaches kCap exactly; the NUL on its own read ends it.
    QTest::newRow("byte by byte up to the cap")
        << QList<QByteArray>{body(kCap - 2), "x", "x", QByteArray(1, '\0'), next} << QList<int>{kCap, 2} << -1;
    // A third 'x' makes kCap + 1 pending, so read 3 overflows.
    QTest::newRow("byte by byte past the cap")
        << QList<QByteArray>{body(kCap - 2), "x", "x", "x", QByteArray(1, '\0'), next} << QList<int>{} << 3;
    // kCap pending is allowed; the 'y' of read 1 passes it with no NUL.
    QTest::newRow("no terminator past the cap") << QList<QByteArray>{body(kCap), "y"} << QList<int>{} << 1;
}

void TestIpcCodec::messageCap()
{
    QFETCH(QList<QByteArray>, reads);
    QFETCH(int, overflowRead);
    IpcFrameSplitter splitter;
    QList<int> sizes;
    int overflowAt = -1;
    // The loop ends at the first overflow, so rows may list reads after it that must never be fed.
    for (int i = 0; i < reads.size() && overflowAt < 0; ++i) {
        bool overflow = false;
        const QList<QByteArray> messages = splitter.feed(reads.at(i), &overflow);
        for (const QByteArray &message : messages) {
            // Every returned message stays within the cap, whatever the row.
            QVERIFY(message.size() <= kCap);
            sizes << message.size();
        }
        if (overflow)
            overflowAt = i; // the link closes here: nothing more is read
    }
    QTEST(sizes, "sizes");
    QCOMPARE(overflowAt, overflowRead);
    // Pending is 0 after a clean end and after an overflow alike.
    QCOMPARE(splitter.pendingSize(), 0);
}

void TestIpcCodec::logText_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QByteArray>("logged");
    // A command with no masking rule passes through unchanged.
    QTest::newRow("other command") << QByteArray("AUTH:session-1") << QByteArray("AUTH:session-1");
    // Expected: the command upper-cased, keys re-serialized in sorted order, link and nested
    // password replaced by ***, other values kept.
    QTest::newRow("start masks")
        << QByteArray(R"(start:{"link":"kvr://0123?params=c2VjcmV0","xmpp":{"host":"h","password":"pw"},"user":"u"})")
        << QByteArray(R"(START:{"link":"***","user":"u","xmpp":{"host":"h","password":"***"}})");
    // A START payload that is not a JSON object is masked whole.
    QTest::newRow("start not json") << QByteArray("START:[\"pw\"]") << QByteArray("START:***");
    // Names the dispatcher takes as START: decoded as it decodes them, shown
    // as the table spells them.
    QTest::newRow("start after a no-break space")
        << QByteArray("\xC2\xA0START:{\"xmpp\":{\"password\":\"pw\"}}") << QByteArray(R"(START:{"xmpp":{"password":"***"}})");
    QTest::newRow("start with a long s") << QByteArray("\xC5\xBFTART\xE2\x80\x83:{\"link\":\"kvr://secret\"}")
                                         << QByteArray("START:{\"link\":\"***\"}");
    // For LOG_AUDIT only agentId is masked.
    QTest::newRow("record masks its agent") << QByteArray(R"(LOG_AUDIT:{"agentId":"a-1","e":1})")
                                            << QByteArray(R"(LOG_AUDIT:{"agentId":"***","e":1})");
    QTest::newRow("record that is no object") << QByteArray(R"(LOG_AUDIT:["a-1"])") << QByteArray("LOG_AUDIT:***");
    // A name without a row: nothing of the payload, the name by its length.
    QTest::newRow("no row") << QByteArray("FOO: bar") << QByteArray("<3 characters>:***");
    // 'S', a two-byte character, then 'ART' is no known name: 5 characters.
    QTest::newRow("no row, garbled start")
        << QByteArray("S\xC3\x9F" "ART:{\"xmpp\":{\"password\":\"pw\"}}") << QByteArray("<5 characters>:***");
    // With an empty payload there is nothing to mask, so no *** follows the colon.
    QTest::newRow("no row, no payload") << QByteArray("FOO:") << QByteArray("<3 characters>:");
    // A LOG_ prefix alone earns no row: LOG_X shows as 5 characters.
    QTest::newRow("record channel without a row, no JSON") << QByteArray("LOG_X:agent-1") << QByteArray("<5 characters>:***");
    // LOG_START is not START: 9 characters, payload masked.
    QTest::newRow("record channel without a row, a START's payload")
        << QByteArray(R"(LOG_START:{"xmpp":{"password":"pw"}})") << QByteArray("<9 characters>:***");
}

void TestIpcCodec::logText()
{
    QFETCH(QByteArray, message);
    QTEST(remote::ipc::ipcLogText(message), "logged");
}

void TestIpcCodec::logLine_data()
{
    using remote::ipc::kLogBeginning;
    QTest::addColumn<bool>("fromController"); // else to the controller
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QString>("logged");
    // Builds the expected line: the shown text in quotes and the size in bytes of the whole
    // original message, before masking or cutting.
    const auto line = [](const QByteArray &shown, const QByteArray &message) {
        return QStringLiteral("'%1' (%2 bytes)").arg(QString::fromUtf8(shown)).arg(message.size());
    };
    const bool to = false;
    const bool from = true;

    // An empty message shows as a bare colon with 0 bytes, in both directions.
    QTest::newRow("empty") << to << QByteArray() << "':' (0 bytes)";
    QTest::newRow("empty, from the controller") << from << QByteArray() << "':' (0 bytes)";
    QTest::newRow("short") << to << QByteArray("AUTH:session-1") << "'AUTH:session-1' (14 bytes)";
    // The size counts 14 bytes while the shown text has 13 characters, the last two bytes decoding
    // to one.
    QTest::newRow("length in bytes") << from << QByteArray("DEVICE_INFO:\xC3\xA9") << "'DEVICE_INFO:\u00E9' (14 bytes)";
    // Control characters are escaped so the log stays on one line, and the trailing newline is
    // dropped; the input is 19 bytes.
    QTest::newRow("one line") << to << QByteArray("STATUS:{\n\t\"a\":\r1\x01}\n") << R"('STATUS:{\n\t"a":\r1\x01}' (19 bytes))";
    // Placeholders in the message are kept as they are, not filled in by the line's own
    // formatting.
    QTest::newRow("placeholders kept") << to << QByteArray("STATUS:%1 %2") << "'STATUS:%1 %2' (12 bytes)";
    const QByteArray large = "DEVICE_INFO:{\"deviceName\":\"" + QByteArray(1 << 20, 'x') + "\"}";
    // A message past kLogBeginning bytes shows its first kLogBeginning bytes and '...', with the
    // full size.
    QTest::newRow("large") << from << large << line(large.left(kLogBeginning) + "...", large);
    // The bound's edges.
    const QByteArray bound = "DEVICE_INFO:" + QByteArray(kLogBeginning - 12, 'x');
    // 'DEVICE_INFO:' is 12 bytes, so this message is exactly kLogBeginning long and shown whole;
    // one more byte adds '...'.
    QTest::newRow("at the bound") << from << bound << line(bound, bound);
    QTest::newRow("one past the bound") << from << bound + 'y' << line(bound + "...", bound + 'y');
    // Cut before a pair that the bound would split.
    const QByteArray emoji = "DEVICE_INFO:" + QByteArray(kLogBeginning - 13, 'x') + "\xF0\x9F\x98\x80tail";
    // The four-byte character starts at byte kLogBeginning - 1 and would cross the bound, so the
    // cut falls before it.
    QTest::newRow("never half a pair") << from << emoji << line(emoji.left(kLogBeginning - 1) + "...", emoji);
    // Masked first, then cut.
    const QByteArray start = R"(START:{"xmpp":{"password":"pw"},"link":"kvr://)" + QByteArray(4096, 's') + "\"}";
    // Masking shrinks the long link to *** and the line under the bound, so no '...' appears; the
    // size is still the original's.
    QTest::newRow("masked, then cut") << from << start << line(R"(START:{"link":"***","xmpp":{"password":"***"}})", start);
    const QByteArray record = R"(LOG_AUDIT:{"agentId":"agent-secret","x":")" + QByteArray(4096, 'x') + "\"}";
    // Masking here leaves the 4096-byte value, so the masked text is cut at kLogBeginning.
    QTest::newRow("record masked, then cut")
        << to << record << line((R"(LOG_AUDIT:{"agentId":"***","x":")" + QByteArray(4096, 'x')).left(kLogBeginning) + "...", record);

    // A row counts only the way it travels: a command of the other way shows
    // under its name, nothing of its payload.
    const QByteArray sentStart = R"(START:{"xmpp":{"password":"pw"}})";
    // START travels from the controller, so sent to it the same text shows only as START:***.
    QTest::newRow("a command from the controller, sent to it") << to << sentStart << line("START:***", sentStart);
    // AUTH travels to the controller, so coming from it the payload is masked.
    QTest::newRow("a command to the controller, from it") << from << QByteArray("AUTH:session-1") << "'AUTH:***' (14 bytes)";
    const QByteArray telvo = R"(LOG_TELVO:{"link":"kvr://0123456789abcdef0123456789abcdef.v@a.b","xmpp":{"password":"pw"}})";
    QTest::newRow("a record from the controller, a START's payload") << from << telvo << line("LOG_TELVO:***", telvo);
    // Expected: the leading no-break space and the spaces and tab before the colon are dropped,
    // the name upper-cased to CLOSE, and all 10 original bytes counted.
    QTest::newRow("a name of the table as the dispatcher reads it")
        << from << QByteArray("\xC2\xA0" "close \t:") << "'CLOSE:' (10 bytes)";

    // A name without a row: never the payload, and the name by its length
    // only unless the controller's protocol names it, whatever it begins with
    // and however it looks.
    for (const bool way : {to, from}) {
        // Every row below is added for both directions, the controller side's name suffixed.
        const char *side = way ? ", from the controller" : "";
        QTest::addRow("no row%s", side) << way << QByteArray("FOO:bar") << "'<3 characters>:***' (7 bytes)";
        QTest::addRow("no row, a letter%s", side) << way << QByteArray("X:y") << "'<1 characters>:***' (3 bytes)";
        QTest::addRow("no row, a word of 32%s", side)
            << way << QByteArray("A" + QByteArray(31, 'B') + ":x") << "'<32 characters>:***' (34 bytes)";
        const QByteArray logStart = R"(LOG_START:{"xmpp":{"password":"pw"}})";
        QTest::addRow("no row, a record channel%s", side) << way << logStart << line("<9 characters>:***", logStart);
        // 'ST', a two-byte character, then 'ART': 6 characters, nothing of the password shown.
        QTest::addRow("no row, garbled start%s", side)
            << way << QByteArray("ST\xC3\xBF") + R"(ART:{"xmpp":{"password":"Garbled-Secret-7"}})" << "'<6 characters>:***' (48 bytes)";
        // A fragment shaped like the end of a START payload is judged by its text before the first
        // colon: 13 characters.
        QTest::addRow("no row, the rest of a start cut by a NUL%s", side)
            << way << QByteArray(R"(Of-It","port":5222},"user":"u"})") << "'<13 characters>:***' (31 bytes)";
        // QUILLFEATHER is 12 characters and has no row.
        QTest::addRow("no row, the rest of a start cut before a password like a command%s", side)
            << way << QByteArray(R"(QUILLFEATHER:rest","tlsMode":2}})") << "'<12 characters>:***' (32 bytes)";
        // RESTART has no row, yet the expected line names it, upper-cased, because the
        // controller's protocol has it; the payload is still masked.
        QTest::addRow("no row, a name of the controller's protocol%s", side)
            << way << QByteArray("restart:now") << "'RESTART:***' (11 bytes)";
        // With no colon the whole text is the name: 8 characters and nothing after the colon.
        QTest::addRow("no row, no colon%s", side) << way << QByteArray(R"(Of-It"}})") << "'<8 characters>:' (8 bytes)";
        // A megabyte of quotes is counted, not shown: 1048576 characters.
        QTest::addRow("no row, a name of megabytes%s", side)
            << way << QByteArray(1 << 20, '"') << "'<1048576 characters>:' (1048576 bytes)";
    }
}

void TestIpcCodec::logLine()
{
    QFETCH(bool, fromController);
    QFETCH(QByteArray, message);
    // The link's own line, and the dispatcher's from the text it decodes.
    const QString text = QString::fromUtf8(message);
    // From the controller the line comes from the dispatcher's decoded message and text; to it,
    // from the raw bytes.
    QTEST(fromController ? remote::ipc::ipcDispatchLine(IpcMessage::fromText(text), text) : remote::ipc::ipcLogLine(message),
          "logged");
}

void TestIpcCodec::dispatchedPayloadOfBytes_data()
{
    using remote::ipc::kLogBeginning;
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("shown"); // of the payload, in the line
    // Characters of one, three and four bytes, up to the bound and one past.
    const int room = kLogBeginning - 12; // after "DEVICE_INFO:"
    const QString euro(QChar(0x20AC));
    const QString face = QStringLiteral("\U0001F600");
    // room one-byte characters are shown whole; one more is cut to room and '...'.
    QTest::newRow("one byte a character, at the bound") << QByteArray(room, 'x') << QString(room, QLatin1Char('x'));
    QTest::newRow("one byte a character, one past")
        << QByteArray(room + 1, 'x') << QString(room, QLatin1Char('x')) + QStringLiteral("...");
    // room three-byte characters are shown whole though they take 3 * room bytes, so the bound is
    // counted in characters here.
    QTest::newRow("three bytes a character, at the bound") << euro.repeated(room).toUtf8() << euro.repeated(room);
    QTest::newRow("three bytes a character, one past")
        << euro.repeated(room + 1).toUtf8() << euro.repeated(room) + QStringLiteral("...");
    // A four-byte character takes two UTF-16 units, so room / 2 of them fill the bound; one more
    // is dropped whole and '...' added.
    QTest::newRow("four bytes a character, at the bound") << face.repeated(room / 2).toUtf8() << face.repeated(room / 2);
    QTest::newRow("four bytes a character, one past")
        << face.repeated(room / 2 + 1).toUtf8() << face.repeated(room / 2) + QStringLiteral("...");
}

// A payload that stays bytes is cut before it is decoded, by enough bytes
// for the line's characters.
void TestIpcCodec::dispatchedPayloadOfBytes()
{
    QFETCH(QByteArray, payload);
    QFETCH(QString, shown);
    const IpcMessage message{QStringLiteral("DEVICE_INFO"), payload};
    // The text as the dispatcher would decode it; the expected size is the payload's bytes plus
    // the 12 of 'DEVICE_INFO:'.
    const QString text = QStringLiteral("DEVICE_INFO:") + QString::fromUtf8(payload);
    QCOMPARE(remote::ipc::ipcDispatchLine(message, text),
             QStringLiteral("'DEVICE_INFO:%1' (%2 bytes)").arg(shown).arg(payload.size() + 12));
}

OSPRAY_TEST_GUILESS_MAIN(TestIpcCodec)
#include "tst_ipccodec.moc"
