/*
 * Enciphers and deciphers the stored proxy password. encrypt may compress the payload, puts an
 * integrity value and a random byte in front of it, then chains each body byte with a key byte and
 * the previous cipher byte. decrypt undoes the chain, drops the random byte, checks the integrity
 * value and inflates. encryptSettingValue and decryptSettingValue build a fresh scrambler from the
 * deployment key on each call, so no key or error state carries over between calls, and they pass
 * the bytes through the store as Base64 text.
 */
#include "SettingsScrambler.h"

#include "settings/Deployment.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QtEndian>

#include <atomic>

#include <zlib.h>

namespace settings {

namespace {

// Sizes of the integrity prefixes that the flags byte announces: a 16-bit checksum stored high
// byte first, or a SHA-1 digest.
constexpr int kChecksumLength = 2;
constexpr int kHashLength = 20;
constexpr int kLengthPrefix = 4; // qCompress: 32-bit big-endian uncompressed length

// A 16-bit CRC over the payload as it is stored, which means after any compression.
quint16 checksum(const QByteArray &data)
{
    return qChecksum(data.constData(), uint(data.size()), Qt::ChecksumIso3309);
}

// Inflates a qCompress block, refusing declared lengths above the cap and any
// stream that does not produce exactly the declared number of bytes.
bool uncompress(const QByteArray &data, QByteArray &out)
{
    if (data.size() < kLengthPrefix)
        return false;
    // qCompress stores the uncompressed length high byte first. The cap is checked before any
    // buffer is allocated, so a corrupt length cannot cause a large allocation.
    const quint32 declared = qFromBigEndian<quint32>(data.constData());
    if (declared > quint32(SettingsScrambler::kMaxUncompressedLength))
        return false;
    // qCompress writes empty input as the bare length 0, with no stream.
    if (declared == 0 && data.size() == kLengthPrefix) {
        out.clear();
        return true;
    }

    // The output buffer has exactly the declared size, so inflate cannot write beyond it.
    QByteArray result(int(declared), Qt::Uninitialized);
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return false;
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData() + kLengthPrefix));
    stream.avail_in = uInt(data.size() - kLengthPrefix);
    // One spare byte so that a stream longer than declared is noticed.
    char spare = 0;
    // When the declared length is 0, the spare byte is the only output space, so any inflated byte
    // makes total_out greater than 0.
    stream.next_out = declared ? reinterpret_cast<Bytef *>(result.data()) : reinterpret_cast<Bytef *>(&spare);
    stream.avail_out = declared ? uInt(declared) : 1u;
    int rc = inflate(&stream, Z_FINISH);
    // If the buffer filled before the stream ended, inflate gets one more byte of room. A stream
    // that produces more than the declared length then writes into spare, and total_out exceeds
    // the declared length.
    if (rc != Z_STREAM_END && declared && stream.avail_out == 0) {
        stream.next_out = reinterpret_cast<Bytef *>(&spare);
        stream.avail_out = 1;
        rc = inflate(&stream, Z_FINISH);
    }
    // Success needs the end of the stream, exactly the declared byte count and no input left over,
    // so bytes after the stream are also refused.
    const bool complete = rc == Z_STREAM_END && stream.total_out == declared && stream.avail_in == 0;
    inflateEnd(&stream);
    if (!complete)
        return false;
    out = result;
    return true;
}

} // namespace

SettingsScrambler::SettingsScrambler(int compressionMode, int integrityMode)
    : mCompressionMode(compressionMode)
    , mIntegrityMode(integrityMode)
{
}

void SettingsScrambler::setKey(quint64 key)
{
    mKey = key;
    // The key is split little-endian. For example, key 0x0102 gives the bytes 02 01 00 00 00 00 00
    // 00.
    mKeyBytes.resize(8);
    for (int i = 0; i < 8; ++i)
        mKeyBytes[i] = char((key >> (8 * i)) & 0xFF);
}

QByteArray SettingsScrambler::encrypt(const QByteArray &plain)
{
    // Only setKey fills mKeyBytes, so an empty array means that no key has been set.
    if (mKeyBytes.isEmpty()) {
        qWarning("No key set.");
        mLastError = ErrorNoKey;
        return QByteArray();
    }

    char flags = 0;
    QByteArray payload = plain;
    if (mCompressionMode == CompressionAlways) {
        payload = qCompress(plain, 9);
        flags |= kFlagCompressed;
    } else if (mCompressionMode == CompressionAuto) {
        const QByteArray compressed = qCompress(plain, 9);
        if (compressed.size() < plain.size()) {
            payload = compressed;
            flags |= kFlagCompressed;
        }
    }

    QByteArray integrity;
    if (mIntegrityMode == IntegrityChecksum) {
        // The checksum covers the payload after compression and is written high byte first.
        const quint16 sum = checksum(payload);
        integrity.append(char(sum >> 8)).append(char(sum & 0xFF));
        flags |= kFlagChecksum;
    } else if (mIntegrityMode == IntegrityHash) {
        integrity = QCryptographicHash::hash(payload, QCryptographicHash::Sha1);
        flags |= kFlagHash;
    }

    QByteArray body;
    body.reserve(1 + integrity.size() + payload.size());
    // The random first byte makes two encryptions of the same text differ, because the chaining
    // carries it into every later cipher byte.
    body.append(char(QRandomGenerator::system()->generate() & 0xFF));
    body.append(integrity).append(payload);

    QByteArray out;
    out.reserve(2 + body.size());
    out.append(kVersion).append(flags);
    // Worked chain: body bytes b0 and b1 with key bytes k0 and k1 give c0 = b0^k0 and c1 =
    // b1^k1^c0. The index i % 8 reuses the key every 8 bytes.
    uchar previous = 0;
    for (int i = 0; i < body.size(); ++i) {
        previous = uchar(body[i]) ^ uchar(mKeyBytes[i % 8]) ^ previous;
        out.append(char(previous));
    }
    mLastError = NoError;
    return out;
}

QByteArray SettingsScrambler::decrypt(const QByteArray &cypher)
{
    if (mKeyBytes.isEmpty()) {
        qWarning("No key set.");
        mLastError = ErrorNoKey;
        return QByteArray();
    }
    if (cypher.isEmpty()) {
        qWarning("Empty cypher");
        return QByteArray();
    }
    // Version, flags and at least the random byte.
    if (cypher.size() < 3 || cypher.at(0) != kVersion) {
        mLastError = ErrorVersion;
        qWarning("Invalid version or not a cyphertext.");
        return QByteArray();
    }

    // The flags byte is not enciphered. It selects the integrity check and whether the payload is
    // inflated.
    const char flags = cypher.at(1);
    QByteArray body(cypher.size() - 2, Qt::Uninitialized);
    uchar previous = 0;
    for (int i = 0; i < body.size(); ++i) {
        const uchar c = uchar(cypher.at(2 + i));
        // Each plain byte needs the previous cipher byte, which is taken from the input and not
        // from the plain output.
        body[i] = char(c ^ uchar(mKeyBytes[i % 8]) ^ previous);
        previous = c;
    }
    body.remove(0, 1); // the random byte

    // A flags byte with both integrity bits set is checked by the checksum alone, because the hash
    // branch is an else.
    if (flags & kFlagChecksum) {
        if (body.size() < kChecksumLength) {
            mLastError = ErrorIntegrity;
            return QByteArray();
        }
        const quint16 expected = quint16((uchar(body.at(0)) << 8) | uchar(body.at(1)));
        body.remove(0, kChecksumLength);
        if (checksum(body) != expected) {
            mLastError = ErrorIntegrity;
            return QByteArray();
        }
    } else if (flags & kFlagHash) {
        if (body.size() < kHashLength) {
            mLastError = ErrorIntegrity;
            return QByteArray();
        }
        const QByteArray expected = body.left(kHashLength);
        body.remove(0, kHashLength);
        if (QCryptographicHash::hash(body, QCryptographicHash::Sha1) != expected) {
            mLastError = ErrorIntegrity;
            return QByteArray();
        }
    }

    // Inflation follows the integrity check because the integrity value covers the compressed
    // bytes.
    if (flags & kFlagCompressed) {
        QByteArray inflated;
        if (!uncompress(body, inflated)) {
            mLastError = ErrorIntegrity;
            return QByteArray();
        }
        body = inflated;
    }
    mLastError = NoError;
    return body;
}

std::optional<quint64> storedSecretKey()
{
    QString text = Deployment::valueOrWarn(QLatin1String(kStoredSecretGroup), QLatin1String(kStoredSecretKey),
                                           QStringLiteral("the stored proxy password"));
    // An unset deployment value gives no key, so encrypt returns empty bytes and decrypt fails.
    if (text.isEmpty())
        return std::nullopt;
    // For example, "0x1F" becomes "1F", which parses as 31.
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        text.remove(0, 2);
    bool ok = false;
    const quint64 key = text.toULongLong(&ok, 16);
    // toULongLong fails on values beyond 64 bits. The length test also refuses texts longer than
    // 16 digits, such as 17 digits that start with a zero.
    if (!ok || text.size() > 16) {
        // The atomic exchange lets only the first failing call in the process warn, even when
        // calls come from several threads.
        static std::atomic<bool> warned{false};
        if (!warned.exchange(true))
            qWarning("Deployment value %s/%s is not a 64-bit hexadecimal key: the stored proxy password is switched off",
                     kStoredSecretGroup, kStoredSecretKey);
        return std::nullopt;
    }
    return key;
}

namespace {

SettingsScrambler makeScrambler()
{
    // Auto compression with a 16-bit checksum is the form in which every password is stored.
    SettingsScrambler scrambler(SettingsScrambler::CompressionAuto, SettingsScrambler::IntegrityChecksum);
    if (const std::optional<quint64> key = storedSecretKey())
        scrambler.setKey(*key);
    return scrambler;
}

} // namespace

QString encryptSettingValue(const QString &value)
{
    SettingsScrambler scrambler = makeScrambler();
    // The enciphered bytes are binary, so they are stored as Base64 Latin-1 text. Without a key,
    // encrypt returns empty bytes and this returns empty text.
    return QString::fromLatin1(scrambler.encrypt(value.toUtf8()).toBase64());
}

QString decryptSettingValue(const QString &value)
{
    // Empty stored text returns at once, so an unset password never reaches decrypt or its
    // warnings.
    if (value.isEmpty())
        return QString();
    SettingsScrambler scrambler = makeScrambler();
    // Any failure gives empty bytes, which decode to empty text.
    return QString::fromUtf8(scrambler.decrypt(QByteArray::fromBase64(value.toLatin1())));
}

} // namespace settings
