/*
 * Tests how RFB messages are built and parsed. It covers version negotiation, the exact bytes of
 * built messages and the SetEncodings list derived from the encoding table. It also checks that
 * each parser asks for more on every prefix, that lengths and counts over a cap are refused with
 * their value, and that messages round trip. Each parser takes a pointer and a size, fills an
 * out-parameter and returns an RfbParseResult. That result reports isOk with the length used,
 * needsMore with the length wanted, or isInvalid with an error and value. Inputs pass through
 * exact, and Parser lets data rows carry a parser.
 */
#include "TestMain.h"

#include "rfb/RfbEncoding.h"
#include "rfb/RfbEncodingTable.h"
#include "rfb/RfbMessages.h"
#include "rfb/RfbWire.h"

#include <vector>

using namespace SkvViewer;

namespace {

// An exact-size copy, so that AddressSanitizer sees any read past the end
// (a QByteArray always has a hidden terminating byte).
std::vector<uchar> exact(const QByteArray &bytes, int size)
{
    // The copy holds exactly size bytes, so a parser given a prefix has nothing readable past it.
    return std::vector<uchar>(bytes.constData(), bytes.constData() + size);
}

using Parser = std::function<RfbParseResult(const uchar *, int)>;

} // namespace

// Registering Parser lets a QTest column hold it and QFETCH read it back.
Q_DECLARE_METATYPE(Parser)

class TestRfbMessages : public QObject
{
    Q_OBJECT
private slots:
    void versionAnswer_data();
    void versionAnswer();
    void malformedVersion_data();
    void malformedVersion();
    void goldenBytes_data();
    void goldenBytes();
    void encodingList_data();
    void encodingList();
    void chosenPixelEncodings();
    void everyPrefixIsIncomplete_data();
    void everyPrefixIsIncomplete();
    void refusedMessages_data();
    void refusedMessages();
    void serverInitName();
    void securityTypes();
    void displaysResult();
    void serverCutTextLimits_data();
    void serverCutTextLimits();
    void clientRoundTrip();
    void clientCutTextLimit();
    void wireHelpers();
};

void TestRfbMessages::versionAnswer_data()
{
    // The 3.3, 3.7 and 3.8 offers are echoed back. 3.5 is answered with 3.3, and 3.889 and 4.1
    // with 3.8. 103.8 is answered with 3.8 and also sets extendedProtocol.
    QTest::addColumn<QByteArray>("server");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("extended");
    QTest::newRow("3.8") << QByteArray("RFB 003.008\n") << QByteArray("RFB 003.008\n") << false;
    QTest::newRow("3.3") << QByteArray("RFB 003.003\n") << QByteArray("RFB 003.003\n") << false;
    QTest::newRow("3.7") << QByteArray("RFB 003.007\n") << QByteArray("RFB 003.007\n") << false;
    QTest::newRow("3.5") << QByteArray("RFB 003.005\n") << QByteArray("RFB 003.003\n") << false;
    QTest::newRow("3.889") << QByteArray("RFB 003.889\n") << QByteArray("RFB 003.008\n") << false;
    QTest::newRow("103.8 extended") << QByteArray("RFB 103.008\n") << QByteArray("RFB 003.008\n") << true;
    QTest::newRow("4.1") << QByteArray("RFB 004.001\n") << QByteArray("RFB 003.008\n") << false;
}

void TestRfbMessages::versionAnswer()
{
    QFETCH(QByteArray, server);
    QFETCH(QByteArray, answer);
    QFETCH(bool, extended);
    const auto bytes = exact(server, server.size());
    RfbVersion version;
    const RfbParseResult r = RfbMessages::parseProtocolVersion(bytes.data(), int(bytes.size()), version);
    QVERIFY(r.isOk());
    // A protocol version message is 12 bytes whatever version it carries.
    QCOMPARE(r.length, 12);
    const RfbVersionAnswer choice = RfbMessages::chooseVersion(version);
    QCOMPARE(RfbMessages::clientProtocolVersion(choice.version), answer);
    QCOMPARE(choice.extendedProtocol, extended);
    // serverProtocolVersion rebuilds the server's exact line from the parsed version, so 3.889 and
    // 103.8 round trip unchanged.
    QCOMPARE(RfbMessages::serverProtocolVersion(version), server);
}

void TestRfbMessages::malformedVersion_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("incomplete");
    // The rows show that a parser refuses as soon as the bytes it has are wrong. "HTTP" fails
    // after four bytes, and a 12-byte line with the digits misplaced fails too. Only a correct but
    // short start such as "RFB 00" needs more.
    QTest::newRow("no leading zeros") << QByteArray("RFB 3.8\n0000") << false;
    QTest::newRow("wrong magic") << QByteArray("RFX 003.008\n") << false;
    QTest::newRow("no line feed") << QByteArray("RFB 003.008 ") << false;
    QTest::newRow("letter in digits") << QByteArray("RFB 00a.008\n") << false;
    QTest::newRow("wrong magic early") << QByteArray("HTTP") << false;
    QTest::newRow("six bytes") << QByteArray("RFB 00") << true;
}

void TestRfbMessages::malformedVersion()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, incomplete);
    const auto data = exact(bytes, bytes.size());
    RfbVersion version;
    const RfbParseResult r = RfbMessages::parseProtocolVersion(data.data(), int(data.size()), version);
    QCOMPARE(r.needsMore(), incomplete);
    QCOMPARE(r.isInvalid(), !incomplete);
}

void TestRfbMessages::goldenBytes_data()
{
    QTest::addColumn<QByteArray>("built");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("SetPixelFormat 256 colours")
        << RfbMessages::setPixelFormat(pixelFormat256)
        << QByteArray::fromHex("0000000008080101000700070003000306000000");
    QTest::newRow("SetPixelFormat default")
        << RfbMessages::setPixelFormat(defaultPixelFormat)
        << QByteArray::fromHex("00000000201801010" "0ff00ff00ff100800000000");
    QTest::newRow("FramebufferUpdateRequest 1920x1080 incremental")
        << RfbMessages::framebufferUpdateRequest(true, 0, 0, 1920, 1080) << QByteArray::fromHex("03010000000007800438");
    QTest::newRow("DisableHostInput on") << RfbMessages::disableHostInput(true) << QByteArray::fromHex("FC00000900000001");
    QTest::newRow("DisableHostInput off") << RfbMessages::disableHostInput(false) << QByteArray::fromHex("FC00000900000000");
    QTest::newRow("EnumDisplaysRequest") << RfbMessages::enumDisplaysRequest() << QByteArray::fromHex("FC00000700000000");
    QTest::newRow("SetViewPortToDisplay 4,2") << RfbMessages::setViewPortToDisplay(4, 2)
                                              << QByteArray::fromHex("FC000008000000040000000200000000");
    QTest::newRow("KeyEvent") << RfbMessages::keyEvent(true, 0xFF0D) << QByteArray::fromHex("040100000000FF0D");
    QTest::newRow("PointerEvent") << RfbMessages::pointerEvent(5, 300, 2) << QByteArray::fromHex("0505012C0002");
    QTest::newRow("ClientCutText") << RfbMessages::clientCutText(QStringLiteral("h\u00e9"))
                                   << QByteArray::fromHex("0600000000000003" "68C3A9");
    QTest::newRow("security choice") << RfbMessages::securityChoice() << QByteArray::fromHex("01");
    QTest::newRow("ClientInit shared") << RfbMessages::clientInit() << QByteArray::fromHex("01");
    QTest::newRow("ServerCutText empty") << RfbMessages::serverCutText({}) << QByteArray::fromHex("0300000000000000");
    QTest::newRow("Bell") << RfbMessages::bell() << QByteArray::fromHex("02");
    // What the viewer asks for: Tight, CopyRect while its option is on, the
    // pointer position, LastRect, DesktopSize, then the levels. A new row of
    // the encoding table changes it.
    QTest::newRow("SetEncodings, the settings' defaults")
        << RfbMessages::setEncodings(RfbMessages::encodingList(true, 9, 7))
        << QByteArray::fromHex("02000007" "00000007" "00000001" "FFFFFF18" "FFFFFF20" "FFFFFF21" "FFFFFF09" "FFFFFFE7");
    QTest::newRow("SetEncodings without CopyRect, levels 0 and 9")
        << RfbMessages::setEncodings(RfbMessages::encodingList(false, 0, 9))
        << QByteArray::fromHex("02000006" "00000007" "FFFFFF18" "FFFFFF20" "FFFFFF21" "FFFFFF00" "FFFFFFE9");
    QTest::newRow("rect header") << RfbMessages::rectHeader(1, 2, 3, 4, -223)
                                 << QByteArray::fromHex("000100020003" "0004FFFFFF21");
}

void TestRfbMessages::goldenBytes()
{
    QFETCH(QByteArray, built);
    QFETCH(QByteArray, expected);
    // Both sides are compared as hex, so a failure prints two readable hex strings.
    QCOMPARE(built.toHex(), expected.toHex());
}

// SetEncodings names the rows of the encoding table in their order (the
// order of preference), each once: CopyRect only with its option on, the
// levels as their row's value plus the level, kept to 0..9.
void TestRfbMessages::encodingList_data()
{
    QTest::addColumn<bool>("copyRect");
    QTest::addColumn<int>("comp");
    QTest::addColumn<int>("quality");
    QTest::addColumn<int>("expectedComp");
    QTest::addColumn<int>("expectedQuality");
    QTest::newRow("defaults") << true << 9 << 7 << 9 << 7;
    QTest::newRow("no CopyRect") << false << 9 << 7 << 9 << 7;
    QTest::newRow("levels apart") << true << 2 << 6 << 2 << 6;
    QTest::newRow("levels clamped") << true << 42 << -3 << 9 << 0;
}

void TestRfbMessages::encodingList()
{
    QFETCH(bool, copyRect);
    QFETCH(int, comp);
    QFETCH(int, quality);
    QFETCH(int, expectedComp);
    QFETCH(int, expectedQuality);
    using Table = RfbEncodingTable;
    const QVector<qint32> list = RfbMessages::encodingList(copyRect, comp, quality);
    int at = 0;
    // The expected list is rebuilt row by row from each row's ask. at moves only for rows that are
    // sent, so a missing, extra or reordered entry fails the comparison.
    for (const Table::Row &row : Table::rows()) {
        qint32 expected = row.encoding;
        switch (row.ask) {
        case Table::Ask::Always:
            break;
        case Table::Ask::WithCopyRectOption:
            if (!copyRect)
                continue;
            break;
        case Table::Ask::CompressLevel:
            expected += expectedComp;
            break;
        case Table::Ask::QualityLevel:
            expected += expectedQuality;
            break;
        }
        QVERIFY2(at < list.size(), row.name);
        QCOMPARE(list.at(at++), expected);
    }
    // at equal to the list size means the list holds nothing beyond the table's rows.
    QCOMPARE(at, list.size());
    QCOMPARE(list.contains(RfbEncoding::CopyRect), copyRect);
    // The server takes the first it supports: a pixel encoding comes first.
    QVERIFY(Table::find(list.first()));
    QCOMPARE(Table::find(list.first())->kind, Table::Kind::Pixel);

    const QByteArray message = RfbMessages::setEncodings(list);
    // SetEncodings carries a four-byte header plus four bytes per encoding; for example, seven
    // encodings give 32 bytes.
    QCOMPARE(message.size(), 4 + 4 * list.size());
    QVector<qint32> parsed;
    const auto data = exact(message, message.size());
    QVERIFY(RfbMessages::parseSetEncodings(data.data(), int(data.size()), parsed).isOk());
    QCOMPARE(parsed, list);
}

// A tool's own choice of pixel encodings takes the place of the table's,
// first and in its order, whatever the CopyRect option says; numbers that
// name no pixel encoding are left out; the pseudo-encodings stay as asked.
void TestRfbMessages::chosenPixelEncodings()
{
    // pseudo keeps every entry of the default list that is not a pixel encoding, in order. It is
    // the tail each chosen list must end with.
    QVector<qint32> pseudo;
    for (qint32 e : RfbMessages::encodingList(true, 4, 5)) {
        const RfbEncodingTable::Row *row = RfbEncodingTable::find(e);
        if (!row || row->kind != RfbEncodingTable::Kind::Pixel)
            pseudo << e;
    }
    // With the option off, CopyRect still comes first because it was chosen. LastRect is left out
    // of the chosen part because it is no pixel encoding, 12345 names no row, and the repeated
    // CopyRect appears once.
    QCOMPARE(RfbMessages::encodingList(false, 4, 5, {RfbEncoding::CopyRect, RfbEncoding::LastRect, RfbEncoding::Tight,
                                                     12345, RfbEncoding::CopyRect}),
             QVector<qint32>({RfbEncoding::CopyRect, RfbEncoding::Tight}) + pseudo);
    // With the option on but only Tight chosen, CopyRect is not added.
    QCOMPARE(RfbMessages::encodingList(true, 4, 5, {RfbEncoding::Tight}), QVector<qint32>{RfbEncoding::Tight} + pseudo);
    // None that the table decodes: the table's own.
    QCOMPARE(RfbMessages::encodingList(true, 4, 5, {12345}), RfbMessages::encodingList(true, 4, 5));
}

void TestRfbMessages::everyPrefixIsIncomplete_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<Parser>("parse");
    RfbServerInit init;
    init.width = 1920;
    init.height = 1080;
    init.pixelFormat = defaultPixelFormat;
    init.trueColour = true;
    init.desktopName = QStringLiteral("Desk");
    // The parsers' out-parameters are scratch: only the lengths matter here.
    static RfbVersion sv;
    static RfbServerInit ssi;
    static RfbSecurityTypes sst;
    static quint32 su32;
    static quint16 su16, su16b;
    static QByteArray stext;
    static QVector<RfbDisplayInfo> sdisplays;
    static RfbViewModeReply sreply;
    static RfbColourMapEntries sentries;
    static RfbRectHeader sheader;
    static RfbSetPixelFormat sspf;
    static QVector<qint32> sencodings;
    static RfbUpdateRequest srequest;
    static RfbKeyEvent skey;
    static RfbPointerEvent spointer;
    static RfbViewPortRequest sviewPort;
    static bool sflag;

    QTest::newRow("ProtocolVersion") << RfbMessages::serverProtocolVersion({ 3, 8 })
                                     << Parser([](const uchar *d, int n) { return RfbMessages::parseProtocolVersion(d, n, sv); });
    QTest::newRow("security types") << RfbMessages::securityTypes(QByteArray::fromHex("0102"))
                                    << Parser([](const uchar *d, int n) { return RfbMessages::parseSecurityTypes(d, n, sst); });
    QTest::newRow("one security type") << RfbMessages::securityTypes(QByteArray::fromHex("01"))
                                       << Parser([](const uchar *d, int n) { return RfbMessages::parseSecurityTypes(d, n, sst); });
    QTest::newRow("SecurityResult") << RfbMessages::securityResult(0)
                                    << Parser([](const uchar *d, int n) { return RfbMessages::parseSecurityResult(d, n, su32); });
    QTest::newRow("security type of RFB 3.3") << RfbMessages::securityResult(1)
                                              << Parser([](const uchar *d, int n) { return RfbMessages::parseSecurityType(d, n, su32); });
    QTest::newRow("failure reason") << RfbMessages::failureReason("no seats")
                                    << Parser([](const uchar *d, int n) { return RfbMessages::parseFailureReason(d, n, stext); });
    QTest::newRow("ServerInit") << RfbMessages::serverInit(init)
                                << Parser([](const uchar *d, int n) { return RfbMessages::parseServerInit(d, n, ssi); });
    QTest::newRow("FramebufferUpdate header") << RfbMessages::framebufferUpdateHeader(3)
                                              << Parser([](const uchar *d, int n) { return RfbMessages::parseFramebufferUpdateHeader(d, n, su16); });
    QTest::newRow("rect header") << RfbMessages::rectHeader(1, 2, 3, 4, 7)
                                 << Parser([](const uchar *d, int n) { return RfbMessages::parseRectHeader(d, n, sheader); });
    QTest::newRow("CopyRect payload") << RfbMessages::copyRectPayload(5, 6)
                                      << Parser([](const uchar *d, int n) { return RfbMessages::parseCopyRectPayload(d, n, su16, su16b); });
    QTest::newRow("SetColourMapEntries 2") << RfbMessages::setColourMapEntries(0, 2)
                                           << Parser([](const uchar *d, int n) { return RfbMessages::parseSetColourMapEntries(d, n, sentries); });
    QTest::newRow("Bell") << RfbMessages::bell() << Parser([](const uchar *d, int n) { return RfbMessages::parseBell(d, n); });
    QTest::newRow("ServerCutText") << RfbMessages::serverCutText("abc")
                                   << Parser([](const uchar *d, int n) { return RfbMessages::parseServerCutText(d, n, stext); });
    QTest::newRow("DisplaysResult 2") << RfbMessages::displaysResult({ { 1, 0, 0, 1920, 1080 }, { 2, 1920, 0, 1280, 1024 } })
                                      << Parser([](const uchar *d, int n) { return RfbMessages::parseDisplaysResult(d, n, sdisplays); });
    QTest::newRow("SetViewModeReply") << RfbMessages::setViewModeReply(4, 2, 9)
                                      << Parser([](const uchar *d, int n) { return RfbMessages::parseSetViewModeReply(d, n, sreply); });
    QTest::newRow("SetPixelFormat") << RfbMessages::setPixelFormat(defaultPixelFormat)
                                    << Parser([](const uchar *d, int n) { return RfbMessages::parseSetPixelFormat(d, n, sspf); });
    QTest::newRow("SetEncodings") << RfbMessages::setEncodings(RfbMessages::encodingList(true, 9, 7))
                                  << Parser([](const uchar *d, int n) { return RfbMessages::parseSetEncodings(d, n, sencodings); });
    QTest::newRow("FramebufferUpdateRequest") << RfbMessages::framebufferUpdateRequest(false, 0, 0, 8, 8)
                                              << Parser([](const uchar *d, int n) { return RfbMessages::parseFramebufferUpdateRequest(d, n, srequest); });
    QTest::newRow("KeyEvent") << RfbMessages::keyEvent(false, 0x61)
                              << Parser([](const uchar *d, int n) { return RfbMessages::parseKeyEvent(d, n, skey); });
    QTest::newRow("PointerEvent") << RfbMessages::pointerEvent(1, 2, 3)
                                  << Parser([](const uchar *d, int n) { return RfbMessages::parsePointerEvent(d, n, spointer); });
    QTest::newRow("ClientCutText") << RfbMessages::clientCutText(QStringLiteral("xyz"))
                                   << Parser([](const uchar *d, int n) { return RfbMessages::parseClientCutText(d, n, stext); });
    QTest::newRow("EnumDisplaysRequest") << RfbMessages::enumDisplaysRequest()
                                         << Parser([](const uchar *d, int n) { return RfbMessages::parseEnumDisplaysRequest(d, n); });
    QTest::newRow("SetViewPortToDisplay") << RfbMessages::setViewPortToDisplay(0, 0)
                                          << Parser([](const uchar *d, int n) { return RfbMessages::parseSetViewPortToDisplay(d, n, sviewPort); });
    QTest::newRow("DisableHostInputMessage") << RfbMessages::disableHostInput(true)
                                             << Parser([](const uchar *d, int n) { return RfbMessages::parseDisableHostInput(d, n, sflag); });
}

void TestRfbMessages::everyPrefixIsIncomplete()
{
    QFETCH(QByteArray, message);
    QFETCH(Parser, parse);
    // Every prefix shorter than the message must ask for more, and the length it names must lie
    // between size + 1 and the full message size. The engine waits for that many bytes before
    // parsing again.
    for (int size = 0; size < message.size(); ++size) {
        const auto prefix = exact(message, size);
        const RfbParseResult r = parse(prefix.data(), size);
        QVERIFY2(r.needsMore(), qPrintable(QStringLiteral("prefix of %1 bytes").arg(size)));
        QVERIFY(r.length > size);
        QVERIFY(r.length <= message.size());
    }
    // With trailing bytes the message length is still its own.
    const QByteArray longer = message + QByteArray(5, '\x7f');
    const auto whole = exact(longer, longer.size());
    const RfbParseResult r = parse(whole.data(), int(whole.size()));
    QVERIFY(r.isOk());
    QCOMPARE(r.length, qint64(message.size()));
}

void TestRfbMessages::refusedMessages_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<Parser>("parse");
    // A length or count beyond its cap: the value refused, for the log.
    QTest::addColumn<qint64>("value");
    // These are static for the same reason as the scratch values above: the parsers run after this
    // function has returned.
    static QVector<RfbDisplayInfo> displays;
    static QByteArray text;
    static RfbServerInit init;
    static RfbSecurityTypes types;
    static RfbViewModeReply reply;
    QTest::newRow("DisplaysResult with 17 displays")
        << QByteArray::fromHex("0700000000000011")
        << Parser([](const uchar *d, int n) { return RfbMessages::parseDisplaysResult(d, n, displays); }) << qint64(17);
    // 4194305 is one above the 4194304 that serverCutTextLimits accepts.
    QTest::newRow("ServerCutText above the limit")
        << QByteArray::fromHex("0300000000400001")
        << Parser([](const uchar *d, int n) { return RfbMessages::parseServerCutText(d, n, text); }) << qint64(4194305);
    QTest::newRow("ServerCutText of 4 GiB")
        << QByteArray::fromHex("03000000FFFFFFFF")
        << Parser([](const uchar *d, int n) { return RfbMessages::parseServerCutText(d, n, text); }) << qint64(4294967295LL);
    // The 20 zero bytes are followed by a name length of 65537, one above 65536, so the parser
    // refuses the name before any of it arrives.
    QTest::newRow("ServerInit name above 64 KiB")
        << (QByteArray(20, '\0') + QByteArray::fromHex("00010001"))
        << Parser([](const uchar *d, int n) { return RfbMessages::parseServerInit(d, n, init); }) << qint64(65537);
    QTest::newRow("no security type")
        << QByteArray::fromHex("0000000003" "626164")
        << Parser([](const uchar *d, int n) { return RfbMessages::parseSecurityTypes(d, n, types); }) << qint64(0);
    // Bell bytes given to the SetViewModeReply parser are refused on their first byte alone.
    QTest::newRow("wrong type byte")
        << RfbMessages::bell()
        << Parser([](const uchar *d, int n) { return RfbMessages::parseSetViewModeReply(d, n, reply); }) << qint64(0);
    QTest::newRow("security failure reason above 64 KiB")
        << QByteArray::fromHex("0000010001")
        << Parser([](const uchar *d, int n) { return RfbMessages::parseSecurityTypes(d, n, types); }) << qint64(65537);
    QTest::newRow("failure reason above 64 KiB")
        << QByteArray::fromHex("00010001")
        << Parser([](const uchar *d, int n) { return RfbMessages::parseFailureReason(d, n, text); }) << qint64(65537);
}

void TestRfbMessages::refusedMessages()
{
    QFETCH(QByteArray, message);
    QFETCH(Parser, parse);
    const auto data = exact(message, message.size());
    const RfbParseResult r = parse(data.data(), int(data.size()));
    QVERIFY(r.isInvalid());
    // Every refusal carries a non-empty error text for the log.
    QVERIFY(r.error && *r.error);
    QTEST(r.value, "value");
}

void TestRfbMessages::serverInitName()
{
    RfbServerInit init;
    init.width = 1920;
    init.height = 1080;
    init.pixelFormat = pixelFormat256;
    init.trueColour = true;
    // The 7-byte name holds a NUL. The message is 24 fixed bytes plus those 7, which gives 31, and
    // the parsed name stops at the NUL while the length still covers all of it.
    const QByteArray message = RfbMessages::serverInit(init, QByteArray("Desk\0xy", 7));
    QCOMPARE(message.size(), 31);
    const auto data = exact(message, message.size());
    RfbServerInit parsed;
    const RfbParseResult r = RfbMessages::parseServerInit(data.data(), int(data.size()), parsed);
    QVERIFY(r.isOk());
    QCOMPARE(r.length, 31);
    QCOMPARE(parsed.desktopName, QStringLiteral("Desk"));
    QCOMPARE(parsed.width, quint16(1920));
    QCOMPARE(parsed.height, quint16(1080));
    QVERIFY(parsed.pixelFormat == pixelFormat256);
    QVERIFY(parsed.trueColour);

    // Zero true-colour flag is reported, not refused: the engine decides.
    init.trueColour = false;
    // An empty name gives an empty desktopName.
    const QByteArray palette = RfbMessages::serverInit(init, {});
    const auto data2 = exact(palette, palette.size());
    QVERIFY(RfbMessages::parseServerInit(data2.data(), int(data2.size()), parsed).isOk());
    QVERIFY(!parsed.trueColour);
    QVERIFY(parsed.desktopName.isEmpty());
}

void TestRfbMessages::securityTypes()
{
    RfbSecurityTypes types;
    // One security type: a count of one followed by the type itself, so the parser uses two bytes
    // and keeps only the type.
    const QByteArray one = QByteArray::fromHex("0102");
    auto data = exact(one, one.size());
    const RfbParseResult r = RfbMessages::parseSecurityTypes(data.data(), int(data.size()), types);
    QVERIFY(r.isOk());
    QCOMPARE(r.length, 2);
    QCOMPARE(types.types, QByteArray::fromHex("02"));

    // An empty list with a reason is refused, and the reason is still filled in for the caller to
    // show.
    const QByteArray refused = RfbMessages::securityTypes({}, "denied");
    data = exact(refused, refused.size());
    QVERIFY(RfbMessages::parseSecurityTypes(data.data(), int(data.size()), types).isInvalid());
    QCOMPARE(types.failureReason, QByteArray("denied"));
}

void TestRfbMessages::displaysResult()
{
    // One display takes 16 bytes and none takes 8, so the header is 8 bytes and each display adds
    // 8. Building from the parsed display must give back the same bytes.
    const QByteArray message = QByteArray::fromHex("0700000000000001" "0780043800000000");
    const auto data = exact(message, message.size());
    QVector<RfbDisplayInfo> displays;
    const RfbParseResult r = RfbMessages::parseDisplaysResult(data.data(), int(data.size()), displays);
    QVERIFY(r.isOk());
    QCOMPARE(r.length, 16);
    QCOMPARE(displays.size(), 1);
    QVERIFY((displays.at(0) == RfbDisplayInfo { 1, 0, 0, 1920, 1080 }));
    QCOMPARE(RfbMessages::displaysResult(displays), message);

    const QByteArray none = QByteArray::fromHex("0700000000000000");
    const auto data0 = exact(none, none.size());
    // A message with no displays parses and clears what the vector held before.
    QVERIFY(RfbMessages::parseDisplaysResult(data0.data(), 8, displays).isOk());
    QVERIFY(displays.isEmpty());
}

void TestRfbMessages::serverCutTextLimits_data()
{
    QTest::addColumn<quint32>("length");
    QTest::addColumn<bool>("refused");
    QTest::newRow("empty") << 0u << false;
    QTest::newRow("at the limit") << 4194304u << false;
    QTest::newRow("one above") << 4194305u << true;
}

void TestRfbMessages::serverCutTextLimits()
{
    QFETCH(quint32, length);
    QFETCH(bool, refused);
    // Only the header is supplied. For a non-zero length the text bytes have not arrived, yet the
    // reported length is still 8 plus the text length.
    QByteArray header = QByteArray::fromHex("03000000");
    appendU32BE(header, length);
    const auto data = exact(header, header.size());
    // text starts non-empty, so an empty message is seen to clear it.
    QByteArray text("x");
    const RfbParseResult r = RfbMessages::parseServerCutText(data.data(), int(data.size()), text);
    QCOMPARE(r.isInvalid(), refused);
    if (!refused) {
        QCOMPARE(r.length, 8 + qint64(length));
        if (length == 0)
            QVERIFY(text.isEmpty());
    }
}

void TestRfbMessages::clientRoundTrip()
{
    RfbSetPixelFormat spf;
    QByteArray m = RfbMessages::setPixelFormat(pixelFormat256);
    QVERIFY(RfbMessages::parseSetPixelFormat(RfbMessages::bytes(m), m.size(), spf).isOk());
    QVERIFY(spf.pixelFormat == pixelFormat256);
    // Both flags come from pixelFormat256 and survive the round trip.
    QVERIFY(spf.bigEndian && spf.trueColour);

    RfbUpdateRequest request;
    m = RfbMessages::framebufferUpdateRequest(false, 1, 2, 3, 4);
    QVERIFY(RfbMessages::parseFramebufferUpdateRequest(RfbMessages::bytes(m), m.size(), request).isOk());
    QVERIFY(!request.incremental);
    QCOMPARE(request.width, quint16(3));

    RfbViewPortRequest viewPort;
    m = RfbMessages::setViewPortToDisplay(RfbViewMode::OneDisplay, 3);
    QVERIFY(RfbMessages::parseSetViewPortToDisplay(RfbMessages::bytes(m), m.size(), viewPort).isOk());
    QCOMPARE(viewPort.viewMode, RfbViewMode::OneDisplay);
    QCOMPARE(viewPort.display, 3u);

    RfbViewModeReply reply;
    m = RfbMessages::setViewModeReply(4, 2, 77);
    QVERIFY(RfbMessages::parseSetViewModeReply(RfbMessages::bytes(m), m.size(), reply).isOk());
    QCOMPARE(reply.display, 2u);
    QCOMPARE(reply.value, 77u);

    // Type 7 has a name, and type 9 gives an empty name.
    QCOMPARE(QByteArray(RfbMessages::serverMessageName(7)), QByteArray("DisplaysResult"));
    QCOMPARE(QByteArray(RfbMessages::serverMessageName(9)), QByteArray());
}

void TestRfbMessages::clientCutTextLimit()
{
    // 65536 UTF-16 units at most; a surrogate pair is not cut in half.
    QString text(65535, QLatin1Char('a'));
    text += QString::fromUcs4(U"\U0001F600");
    QByteArray m = RfbMessages::clientCutText(text);
    // 65535 units plus a surrogate pair make 65537. Keeping the pair would exceed 65536, so the
    // text is cut to 65535 units.
    QCOMPARE(readU32BE(m, 4), 65535u);
    m = RfbMessages::clientCutText(QString(70000, QLatin1Char('b')));
    // Text without surrogates is cut at exactly 65536 units, and the message is that many bytes
    // plus its 8-byte header.
    QCOMPARE(readU32BE(m, 4), 65536u);
    QCOMPARE(m.size(), 8 + 65536);
}

void TestRfbMessages::wireHelpers()
{
    QByteArray bytes = QByteArray::fromHex("0102030405");
    // Both readers are big-endian at the given byte offset.
    QCOMPARE(readU16BE(bytes, 0), quint16(0x0102));
    QCOMPARE(readU32BE(bytes, 1), 0x02030405u);
    dropFrontBytes(bytes, 2);
    QCOMPARE(bytes, QByteArray::fromHex("030405"));
    // Dropping more bytes than the array holds empties it without failing.
    dropFrontBytes(bytes, 10);
    QVERIFY(bytes.isEmpty());
}

OSPRAY_TEST_GUILESS_MAIN(TestRfbMessages)
#include "tst_rfbmessages.moc"
