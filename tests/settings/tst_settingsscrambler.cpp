/*
 * Tests the settings value scrambler, whose cyphertext is a version byte (0x03), a flags byte and
 * an XOR-chained body holding a random byte, optional integrity data and the payload, which may be
 * compressed. Slots build a SettingsScrambler, either with keyed() and the constant test key or
 * through a deployment INI file written by useDeployment. They then check what encrypt and decrypt
 * return, the lastError codes and the messages caught by Capture. init runs before every slot and
 * writes a deployment key equal to kTestKey, so encryptSettingValue and decryptSettingValue agree
 * with the byte-level checks. decipherBody reimplements the body cipher so that layout checks do
 * not rely on the class.
 */
#include "TestMain.h"

#include "settings/Deployment.h"
#include "settings/SettingsScrambler.h"

#include <QSettings>
#include <QtEndian>

using namespace settings;

namespace {

// Same value as the hexadecimal text init writes to the deployment file, so vectors read with
// keyed() also decode through decryptSettingValue.
constexpr quint64 kTestKey = 0x0123456789ABCDEFull;

// Messages raised while a Capture lives.
QStringList *gCaptured = nullptr;
// Appends to the active Capture's list; messages arriving while gCaptured is null are dropped, not
// forwarded to the earlier handler.
void captureHandler(QtMsgType, const QMessageLogContext &, const QString &message)
{
    if (gCaptured)
        gCaptured->append(message);
}

// Scoped message collector: construction installs captureHandler and points gCaptured at messages,
// and destruction clears the pointer before reinstalling the earlier handler. Only one should be
// alive at a time, because gCaptured holds a single list.
struct Capture
{
    QStringList messages;
    // Handler returned by qInstallMessageHandler, put back by the destructor.
    QtMessageHandler previous;
    Capture()
        : previous(qInstallMessageHandler(captureHandler))
    {
        gCaptured = &messages;
    }
    ~Capture()
    {
        gCaptured = nullptr;
        qInstallMessageHandler(previous);
    }
};

// Deciphers the body the way the format defines it, independently of the
// class under test.
QByteArray decipherBody(const QByteArray &cypher, quint64 key)
{
    QByteArray plain;
    uchar previous = 0;
    // Starts at index 2, so the version and flags bytes are not deciphered. Each plain byte is the
    // cypher byte XORed with key byte (i - 2) % 8, lowest byte first, and with the previous cypher
    // byte (0 for the first). With kTestKey, body byte 0 uses 0xEF, byte 1 uses 0xCD, and byte 8
    // wraps back to 0xEF.
    for (int i = 2; i < cypher.size(); ++i) {
        const uchar c = uchar(cypher[i]);
        plain.append(char(c ^ uchar(key >> (8 * ((i - 2) % 8))) ^ previous));
        // Chaining on the cypher byte rather than the plain one means one changed cypher byte
        // alters two plain bytes.
        previous = c;
    }
    return plain;
}

// Readers built with these defaults still decrypt any flag combination, since roundTrip shows
// decrypt follows the cypher's flags byte.
SettingsScrambler keyed(int compression = SettingsScrambler::CompressionAuto,
                        int integrity = SettingsScrambler::IntegrityChecksum)
{
    SettingsScrambler scrambler(compression, integrity);
    scrambler.setKey(kTestKey);
    return scrambler;
}

// An enciphered value whose flags claim compression over a payload that is
// stored as given (checksummed, so only the decompression can object).
QByteArray withCompressedFlag(const QByteArray &payload)
{
    SettingsScrambler scrambler = keyed(SettingsScrambler::CompressionNever);
    QByteArray cypher = scrambler.encrypt(payload);
    // The flags byte lies outside the enciphered body, so setting the compression bit leaves the
    // body and its checksum as they were.
    cypher[1] = char(cypher[1] | SettingsScrambler::kFlagCompressed);
    return cypher;
}

} // namespace

class TestSettingsScrambler : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void roundTrip_data();
    void roundTrip();
    void encryptedLayout();
    void randomByteVaries();
    void fixedVector_data();
    void fixedVector();
    void everyBodyBitFlipFails();
    void failures_data();
    void failures();
    void emptyCypherKeepsLastError();
    void noKey();
    void textRoundTrip_data();
    void textRoundTrip();
    void textWithoutDeploymentKey_data();
    void textWithoutDeploymentKey();

private:
    void useDeployment(const QString &key);
};

// Deletes the INI first so a key from an earlier slot cannot carry over; a null key leaves the
// file absent. sync puts the value on disk before Deployment is pointed at the path.
void TestSettingsScrambler::useDeployment(const QString &key)
{
    const QString path = testsupport::TestEnvironment::current()->root() + QStringLiteral("/deployment.ini");
    QFile::remove(path);
    if (!key.isNull()) {
        QSettings file(path, QSettings::IniFormat);
        file.setValue(QStringLiteral("StoredSecret/Key"), key);
        file.sync();
    }
    Deployment::setFilePath(path);
}

void TestSettingsScrambler::init()
{
    // Runs before every slot, restoring the key that textWithoutDeploymentKey replaces.
    useDeployment(QStringLiteral("0123456789abcdef"));
}

void TestSettingsScrambler::roundTrip_data()
{
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<int>("compression");
    QTest::addColumn<int>("integrity");
    QTest::addColumn<int>("flags");

    const QByteArray ascii("proxy-password");
    const QByteArray utf8 = QStringLiteral("Pässwört✓").toUtf8();
    const QByteArray longText = QByteArray("abcdefgh").repeated(400);
    using S = SettingsScrambler;
    // Expected flags byte: 0x01 marks compression, 0x02 a checksum and 0x04 a hash, so "long,
    // hash" expects 0x04 | 0x01 = 0x05. Auto compresses the 3200-byte text but not the 14-byte
    // password.
    QTest::newRow("empty, auto, checksum") << QByteArray() << int(S::CompressionAuto) << int(S::IntegrityChecksum) << 0x02;
    QTest::newRow("ascii, auto, checksum") << ascii << int(S::CompressionAuto) << int(S::IntegrityChecksum) << 0x02;
    QTest::newRow("utf8, auto, checksum") << utf8 << int(S::CompressionAuto) << int(S::IntegrityChecksum) << 0x02;
    QTest::newRow("long, auto compresses") << longText << int(S::CompressionAuto) << int(S::IntegrityChecksum) << 0x03;
    QTest::newRow("long, never") << longText << int(S::CompressionNever) << int(S::IntegrityChecksum) << 0x02;
    QTest::newRow("ascii, always") << ascii << int(S::CompressionAlways) << int(S::IntegrityChecksum) << 0x03;
    // Always sets the compression flag even for an empty payload.
    QTest::newRow("empty, always") << QByteArray() << int(S::CompressionAlways) << int(S::IntegrityChecksum) << 0x03;
    QTest::newRow("ascii, hash") << ascii << int(S::CompressionAuto) << int(S::IntegrityHash) << 0x04;
    QTest::newRow("long, hash") << longText << int(S::CompressionAuto) << int(S::IntegrityHash) << 0x05;
    QTest::newRow("ascii, no integrity") << ascii << int(S::CompressionAuto) << int(S::IntegrityNone) << 0x00;
    QTest::newRow("empty, no integrity") << QByteArray() << int(S::CompressionNever) << int(S::IntegrityNone) << 0x00;
    // Exactly 64 KiB still decompresses, while the failures row one byte above it is rejected.
    QTest::newRow("64 KiB, compressed") << QByteArray(64 * 1024, 'x') << int(S::CompressionAlways)
                                        << int(S::IntegrityChecksum) << 0x03;
}

void TestSettingsScrambler::roundTrip()
{
    QFETCH(QByteArray, plain);
    QFETCH(int, compression);
    QFETCH(int, integrity);
    QFETCH(int, flags);

    SettingsScrambler scrambler = keyed(compression, integrity);
    const QByteArray cypher = scrambler.encrypt(plain);
    QCOMPARE(scrambler.lastError(), 0);
    QCOMPARE(int(cypher.at(0)), 0x03);
    QCOMPARE(int(cypher.at(1)), flags);

    // A reader with default settings must follow the cypher's flags, not its own compression or
    // integrity choice.
    SettingsScrambler reader = keyed();
    QCOMPARE(reader.decrypt(cypher), plain);
    QCOMPARE(reader.lastError(), 0);
}

void TestSettingsScrambler::encryptedLayout()
{
    SettingsScrambler scrambler = keyed();
    const QByteArray cypher = scrambler.encrypt("proxy-pass");
    const QByteArray body = decipherBody(cypher, kTestKey);
    // Random byte, ISO 3309 checksum of "proxy-pass" (0xF630), the payload.
    QCOMPARE(body.size(), 1 + 2 + 10);
    // The checksum is stored high byte first, ahead of the payload; mid(1) skips the random byte,
    // whose value is not checked.
    QCOMPARE(body.mid(1), QByteArray("\xF6\x30proxy-pass", 12));
    QCOMPARE(scrambler.key(), kTestKey);
}

void TestSettingsScrambler::randomByteVaries()
{
    QSet<QByteArray> texts;
    SettingsScrambler scrambler = keyed();
    // Requiring only two distinct outputs from sixteen tries keeps an occasional repeated random
    // byte from failing the slot. Through the XOR chain, a new random byte changes every following
    // cypher byte.
    for (int i = 0; i < 16; ++i) {
        const QByteArray cypher = scrambler.encrypt("same password");
        // A fresh scrambler reads each cypher, showing that varying output still decrypts.
        QCOMPARE(keyed().decrypt(cypher), QByteArray("same password"));
        texts.insert(cypher);
    }
    QVERIFY(texts.size() > 1);
}

void TestSettingsScrambler::fixedVector_data()
{
    QTest::addColumn<QByteArray>("base64");
    QTest::addColumn<QByteArray>("plain");
    // Made outside the viewer from the format's definition with the key
    // 0x0123456789ABCDEF: random byte 0x5A, checksum, "proxy-pass".
    QTest::newRow("checksum") << QByteArray("AwK1jhXs+dOI8DKPRb+r") << QByteArray("proxy-pass");
    // Random byte 0xC3, SHA-1 over a zlib level-9 block of 8 x "Zugangsdaten ü ".
    QTest::newRow("hash, compressed")
        << QByteArray("AwUs7JKjgAsbG6ozbAnkLX8pr6KhY+itjo/gVSQma2MPwmaEYaHq5ghajfwQuFXegYAHWccf")
        << QStringLiteral("Zugangsdaten ü ").toUtf8().repeated(8);
}

void TestSettingsScrambler::fixedVector()
{
    QFETCH(QByteArray, base64);
    QFETCH(QByteArray, plain);
    SettingsScrambler scrambler = keyed();
    // Decoding both ways checks that the text helper base64-decodes its input and uses a key equal
    // to kTestKey.
    QCOMPARE(scrambler.decrypt(QByteArray::fromBase64(base64)), plain);
    QCOMPARE(scrambler.lastError(), 0);
    QCOMPARE(decryptSettingValue(QString::fromLatin1(base64)), QString::fromUtf8(plain));
}

void TestSettingsScrambler::everyBodyBitFlipFails()
{
    const QByteArray cypher = keyed().encrypt("proxy-password");
    // Keeps warnings raised for the damaged inputs out of the test log.
    Capture capture;
    // Bit 16 is the first body bit, so the version and flags bytes stay intact. "proxy-password"
    // gives 2 + 1 + 2 + 14 = 19 bytes, hence 136 flips. Each flipped byte alters two plain bytes,
    // at least one of them in the checksum or payload, so each flip must give an empty result and
    // error 3.
    for (int bit = 16; bit < cypher.size() * 8; ++bit) {
        QByteArray damaged = cypher;
        damaged[bit / 8] = char(damaged[bit / 8] ^ (1 << (bit % 8)));
        SettingsScrambler scrambler = keyed();
        QVERIFY2(scrambler.decrypt(damaged).isEmpty(), qPrintable(QString::number(bit)));
        QCOMPARE(scrambler.lastError(), 3);
    }
}

void TestSettingsScrambler::failures_data()
{
    QTest::addColumn<QByteArray>("cypher");
    QTest::addColumn<quint64>("key");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("warning");

    const QByteArray good = keyed().encrypt("proxy-password");
    QByteArray wrongVersion = good;
    wrongVersion[0] = 0x04;
    const QString versionText = QStringLiteral("Invalid version or not a cyphertext.");

    // qCompress prefixes its zlib stream with the uncompressed length as a 4-byte big-endian
    // number; writing 10 or 1000 there makes the declared size disagree with the 100 bytes the
    // stream holds.
    QByteArray lying = qCompress(QByteArray(100, 'a'), 9);
    qToBigEndian<quint32>(10, lying.data());
    QByteArray longer = qCompress(QByteArray(100, 'a'), 9);
    qToBigEndian<quint32>(1000, longer.data());

    // Error 2 rows fail at the header and must carry the version warning; every error 3 row must
    // stay silent.
    QTest::newRow("wrong version") << wrongVersion << kTestKey << 2 << versionText;
    QTest::newRow("not a cyphertext") << QByteArray("plain text") << kTestKey << 2 << versionText;
    QTest::newRow("1 byte") << QByteArray("\x03", 1) << kTestKey << 2 << versionText;
    // A version and a flags byte with no body still count as not a cyphertext.
    QTest::newRow("2 bytes") << QByteArray("\x03\x02", 2) << kTestKey << 2 << versionText;
    QTest::newRow("wrong key") << good << quint64(0x1122334455667788ull) << 3 << QString();
    // The length 3 keeps only 03 02 00: one body byte, too few for a random byte plus a two-byte
    // checksum.
    QTest::newRow("checksum flag, body too short") << QByteArray("\x03\x02\x00\x00", 3) << kTestKey << 3 << QString();
    // Sets the flags to the hash bit over a body of one random byte and five payload bytes.
    QTest::newRow("hash flag, body too short") << keyed(SettingsScrambler::CompressionNever, SettingsScrambler::IntegrityNone).encrypt("short").replace(1, 1, "\x04")
                                               << kTestKey << 3 << QString();
    QTest::newRow("corrupt compressed body") << withCompressedFlag("not a zlib stream") << kTestKey << 3 << QString();
    QTest::newRow("compressed body under 4 bytes") << withCompressedFlag("ab") << kTestKey << 3 << QString();
    // 65537 bytes, one above the 64 KiB that roundTrip accepts.
    QTest::newRow("declared length above 64 KiB")
        << withCompressedFlag(qCompress(QByteArray(64 * 1024 + 1, 'z'), 9)) << kTestKey << 3 << QString();
    QTest::newRow("declared length shorter than the stream") << withCompressedFlag(lying) << kTestKey << 3 << QString();
    QTest::newRow("declared length longer than the stream") << withCompressedFlag(longer) << kTestKey << 3 << QString();
    // A valid stream followed by two extra bytes.
    QTest::newRow("trailing bytes after the stream")
        << withCompressedFlag(qCompress(QByteArray("secret"), 9) + "xx") << kTestKey << 3 << QString();
}

void TestSettingsScrambler::failures()
{
    QFETCH(QByteArray, cypher);
    QFETCH(quint64, key);
    QFETCH(int, error);
    QFETCH(QString, warning);

    // Default-constructed, so only the cypher's own flags decide how it is read.
    SettingsScrambler scrambler;
    scrambler.setKey(key);
    QByteArray result;
    QStringList messages;
    {
        // The inner scope ends the capture before the checks, so only decrypt's messages are
        // compared.
        Capture capture;
        result = scrambler.decrypt(cypher);
        messages = capture.messages;
    }
    QVERIFY(result.isEmpty());
    QCOMPARE(scrambler.lastError(), error);
    QCOMPARE(messages, warning.isEmpty() ? QStringList() : QStringList{warning});
}

void TestSettingsScrambler::emptyCypherKeepsLastError()
{
    SettingsScrambler scrambler = keyed();
    // Sets error 2; the Capture is made afterwards, so this call's warning is not collected.
    scrambler.decrypt("xy");
    QCOMPARE(scrambler.lastError(), 2);
    Capture capture;
    // An empty cypher warns but leaves lastError at its earlier value instead of setting or
    // resetting it.
    QVERIFY(scrambler.decrypt(QByteArray()).isEmpty());
    QCOMPARE(scrambler.lastError(), 2);
    QCOMPARE(capture.messages, QStringList{"Empty cypher"});
}

void TestSettingsScrambler::noKey()
{
    SettingsScrambler scrambler;
    Capture capture;
    // With no key, encrypt and decrypt each return empty, set error 1 and warn once; the decrypt
    // input is the valid checksum vector, so only the missing key can cause the failure.
    QVERIFY(scrambler.encrypt("secret").isEmpty());
    QCOMPARE(scrambler.lastError(), 1);
    QVERIFY(scrambler.decrypt(QByteArray::fromBase64("AwK1jhXs+dOI8DKPRb+r")).isEmpty());
    QCOMPARE(scrambler.lastError(), 1);
    QCOMPARE(capture.messages, (QStringList{"No key set.", "No key set."}));
}

void TestSettingsScrambler::textRoundTrip_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("ascii") << "proxy-password";
    QTest::newRow("utf8") << QStringLiteral("Kennwort-äöü-日本");
    QTest::newRow("long") << QStringLiteral("repeat-").repeated(200);
}

void TestSettingsScrambler::textRoundTrip()
{
    QFETCH(QString, value);
    Capture capture;
    // Uses the deployment key written by init.
    const QString stored = encryptSettingValue(value);
    QVERIFY(!stored.isEmpty());
    QVERIFY(!stored.contains(value));
    // Decoding and re-encoding must give back the same text, so stored values are canonical
    // base64.
    QCOMPARE(QByteArray::fromBase64(stored.toLatin1()).toBase64(), stored.toLatin1());
    QCOMPARE(decryptSettingValue(stored), value);
    // The empty value: a non-empty text that reads back empty, and empty text
    // that reads as empty without a word.
    QVERIFY(!encryptSettingValue(QString()).isEmpty());
    QCOMPARE(decryptSettingValue(encryptSettingValue(QString())), QString());
    // Unlike decrypt(QByteArray()), which warns "Empty cypher", empty text must read as empty
    // without any message, as the last check requires.
    QCOMPARE(decryptSettingValue(QString()), QString());
    QCOMPARE(capture.messages, QStringList());
}

void TestSettingsScrambler::textWithoutDeploymentKey_data()
{
    QTest::addColumn<QString>("key");
    // A null key makes useDeployment write no file; the other rows write their text under
    // StoredSecret/Key.
    QTest::newRow("no file") << QString();
    QTest::newRow("empty key") << "";
    QTest::newRow("not hexadecimal") << "not-a-key";
    // Eighteen hex digits need 72 bits, more than the 64 of a quint64 key.
    QTest::newRow("too long") << "0x0123456789abcdef01";
}

void TestSettingsScrambler::textWithoutDeploymentKey()
{
    QFETCH(QString, key);
    useDeployment(key);
    // Every row must leave storedSecretKey without a key, and both text helpers then return empty
    // text.
    QVERIFY(!storedSecretKey());
    Capture capture;
    QCOMPARE(encryptSettingValue(QStringLiteral("secret")), QString());
    QCOMPARE(decryptSettingValue(QStringLiteral("AwK1jhXs+dOI8DKPRb+r")), QString());
    QVERIFY(capture.messages.contains(QStringLiteral("No key set.")));
    for (const QString &message : capture.messages) {
        // Warnings must not echo the plain value, the start of the base64 cypher or the key text.
        QVERIFY2(!message.contains("secret") && !message.contains("AwK1"), qPrintable(message));
        // QString::contains with an empty needle matches any text, so the key check is skipped for
        // the null and empty rows.
        if (!key.isEmpty())
            QVERIFY2(!message.contains(key), qPrintable(message));
    }
}

OSPRAY_TEST_GUILESS_MAIN(TestSettingsScrambler)
#include "tst_settingsscrambler.moc"
