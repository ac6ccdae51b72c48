#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace settings {

// Keeps a stored secret (the proxy password) out of the settings store in
// clear. Format: version 0x03, a flags byte (0x01 compressed, 0x02 16-bit
// ISO 3309 checksum, 0x04 SHA-1), then the body - one random byte, the
// integrity value of the stored payload and the payload (qCompress format when
// compressed) - enciphered as c[i] = p[i] ^ key[i % 8] ^ c[i-1], c[-1] = 0.
// Values written by earlier versions of the viewer read back unchanged.
//
// Neither the clear nor the enciphered value nor the key is ever logged.
class SettingsScrambler
{
public:
    enum CompressionMode { CompressionAuto = 0, CompressionAlways = 1, CompressionNever = 2 };
    enum IntegrityMode { IntegrityNone = 0, IntegrityChecksum = 1, IntegrityHash = 2 };
    enum Error { NoError = 0, ErrorNoKey = 1, ErrorVersion = 2, ErrorIntegrity = 3 };

    static constexpr char kVersion = 0x03;
    static constexpr char kFlagCompressed = 0x01;
    static constexpr char kFlagChecksum = 0x02;
    static constexpr char kFlagHash = 0x04;
    // Largest payload that decrypt inflates; a stored secret is far smaller.
    static constexpr int kMaxUncompressedLength = 64 * 1024;

    explicit SettingsScrambler(int compressionMode = CompressionAuto, int integrityMode = IntegrityChecksum);

    void setKey(quint64 key);
    quint64 key() const { return mKey; }

    int compressionMode() const { return mCompressionMode; }
    void setCompressionMode(int mode) { mCompressionMode = mode; }
    int integrityMode() const { return mIntegrityMode; }
    void setIntegrityMode(int mode) { mIntegrityMode = mode; }
    int lastError() const { return mLastError; }

    // The enciphered format; empty when no key is set.
    QByteArray encrypt(const QByteArray &plain);
    // The payload; empty on any failure (lastError says which).
    QByteArray decrypt(const QByteArray &cypher);

private:
    quint64 mKey = 0;
    QByteArray mKeyBytes;
    int mCompressionMode = CompressionAuto;
    int mIntegrityMode = IntegrityChecksum;
    int mLastError = NoError;
};

// Deployment file group and key of the scrambler's key: 16 hexadecimal
// digits, optionally prefixed with 0x.
inline constexpr char kStoredSecretGroup[] = "StoredSecret";
inline constexpr char kStoredSecretKey[] = "Key";

// The deployment's key; none when it is not set or not a valid key (one
// warning per process).
std::optional<quint64> storedSecretKey();

// Text-level operations of the proxy settings node: Base64 of the enciphered
// UTF-8 bytes, and back. Without a key, encryption yields empty text and
// decryption fails with "No key set.".
QString encryptSettingValue(const QString &value);
QString decryptSettingValue(const QString &value);

} // namespace settings
