/*
 * Builds and parses the byte layout of each handshake, client and server message as big-endian
 * fields. Builders return a complete QByteArray. Each parser looks only at the front of a given
 * range and returns an RfbParseResult: Ok with the message length, NeedMore with the total needed
 * so far, or Invalid with a fixed text. Most parsers first check the type byte (or the 4-byte
 * dialect type) against whatever bytes are present, then the fixed part, then any length-prefixed
 * tail. Tail lengths are checked against the class caps before NeedMore can ask for them.
 */
#include "rfb/RfbMessages.h"

#include "rfb/RfbEncoding.h"
#include "rfb/RfbEncodingTable.h"
#include "rfb/RfbWire.h"

#include <algorithm>

namespace SkvViewer {

namespace {

// Checks the one-byte type of a fixed-length message.
bool typeMatches(const uchar *data, int size, quint8 type)
{
    // With no bytes there is nothing to refute yet, so this returns true and the caller's size
    // check then asks for more.
    return size < 1 || data[0] == type;
}

bool isDigit(uchar c)
{
    return c >= '0' && c <= '9';
}

int threeDigits(const uchar *p)
{
    // Only called after isDigit has passed all three bytes, so the result lies in 0..999; "008"
    // gives 8.
    return (p[0] - '0') * 100 + (p[1] - '0') * 10 + (p[2] - '0');
}

bool parseVersionText(const uchar *p, RfbVersion &out)
{
    // Fixed layout "RFB xxx.yyy\n": the literal characters sit at indices 0-3, 7 and 11, and the
    // digits at 4-6 and 8-10.
    if (p[0] != 'R' || p[1] != 'F' || p[2] != 'B' || p[3] != ' ' || p[7] != '.' || p[11] != '\n')
        return false;
    for (int i : { 4, 5, 6, 8, 9, 10 }) {
        if (!isDigit(p[i]))
            return false;
    }
    out.major = threeDigits(p + 4);
    out.minor = threeDigits(p + 8);
    return true;
}

void appendPixelFormat(QByteArray &out, const RfbPixelFormat &f, bool bigEndian, bool trueColour)
{
    // The values are truncated to the wire widths of 8 and 16 bits.
    appendU8(out, quint8(f.bitsPerPixel));
    appendU8(out, quint8(f.depth));
    appendU8(out, bigEndian ? 1 : 0);
    appendU8(out, trueColour ? 1 : 0);
    appendU16BE(out, quint16(f.redMax));
    appendU16BE(out, quint16(f.greenMax));
    appendU16BE(out, quint16(f.blueMax));
    appendU8(out, quint8(f.redShift));
    appendU8(out, quint8(f.greenShift));
    appendU8(out, quint8(f.blueShift));
    // Three zero pad bytes bring the format to 16 bytes: 4 single bytes, 6 for the three maxima, 3
    // shifts, 3 pad.
    appendPad(out, 3);
}

// The 16 bytes of a pixel format as they appear in ServerInit and SetPixelFormat.
void readPixelFormat(const uchar *p, RfbPixelFormat &f, bool &bigEndian, bool &trueColour)
{
    // Reads the same 16-byte layout that appendPixelFormat writes. The trailing 3 pad bytes are
    // not looked at.
    f.bitsPerPixel = p[0];
    f.depth = p[1];
    // Any non-zero byte counts as true, not only 1.
    bigEndian = p[2] != 0;
    trueColour = p[3] != 0;
    f.redMax = readU16BE(p + 4);
    f.greenMax = readU16BE(p + 6);
    f.blueMax = readU16BE(p + 8);
    f.redShift = p[10];
    f.greenShift = p[11];
    f.blueShift = p[12];
}

QByteArray versionText(int major, int minor)
{
    // Zero-padding to width 3 makes major 3 and minor 8 come out as "RFB 003.008\n", which is
    // always 12 bytes for values in 0..999.
    return QStringLiteral("RFB %1.%2\n")
        .arg(major, 3, 10, QLatin1Char('0'))
        .arg(minor, 3, 10, QLatin1Char('0'))
        .toLatin1();
}

} // namespace

// ---------------------------------------------------------------- handshake

QByteArray RfbMessages::serverProtocolVersion(const RfbVersion &version)
{
    // Clamping to 0..999 keeps the text at three digits per field, and so at
    // kProtocolVersionLength bytes.
    return versionText(qBound(0, version.major, 999), qBound(0, version.minor, 999));
}

RfbParseResult RfbMessages::parseProtocolVersion(const uchar *data, int size, RfbVersion &out)
{
    if (size < kProtocolVersionLength) {
        // A wrong prefix can be refused before all 12 bytes are there.
        static const char prefix[] = "RFB ";
        // Compares only the bytes present against "RFB ". A first byte of 'X' is refused at once
        // instead of waiting for 12 bytes.
        for (int i = 0; i < std::min(size, 4); ++i) {
            if (data[i] != uchar(prefix[i]))
                return RfbParseResult::invalid("Not an RFB protocol version");
        }
        // A matching partial prefix, or 4 to 11 bytes, always asks for the full 12.
        return RfbParseResult::more(kProtocolVersionLength);
    }
    if (!parseVersionText(data, out))
        return RfbParseResult::invalid("Not an RFB protocol version");
    return RfbParseResult::ok(kProtocolVersionLength);
}

RfbVersionAnswer RfbMessages::chooseVersion(const RfbVersion &server)
{
    RfbVersionAnswer answer;
    // The flag is set independently of the version picked below; a major of 200 sets it and also
    // takes the 3.8 branch.
    answer.extendedProtocol = server.major > 100;
    // Any major from 4 upward is answered with 3.8.
    if (server.major >= 4) {
        answer.version = { 3, 8 };
    } else {
        answer.version.major = server.major;
        // Below major 4 the major is carried over and the minor rounded down to 3, 7 or 8. For
        // example, 3.5 gives 3.3, 3.7 gives 3.7, and 3.889 gives 3.8.
        answer.version.minor = server.minor <= 6 ? 3 : (server.minor == 7 ? 7 : 8);
    }
    return answer;
}

QByteArray RfbMessages::clientProtocolVersion(const RfbVersion &answer)
{
    // One digit each, so the answer is always 12 bytes.
    return QStringLiteral("RFB 00%1.00%2\n").arg(qBound(0, answer.major, 9)).arg(qBound(0, answer.minor, 9)).toLatin1();
}

QByteArray RfbMessages::securityTypes(const QByteArray &types, const QByteArray &failureReason)
{
    QByteArray out;
    appendU8(out, quint8(std::min<int>(types.size(), 255)));
    // With no types the count byte is 0 and a U32 length plus the reason text follow, which is the
    // layout parseSecurityTypes reads as a refusal.
    if (types.isEmpty()) {
        appendU32BE(out, quint32(failureReason.size()));
        out.append(failureReason);
    } else {
        out.append(types.left(255));
    }
    return out;
}

RfbParseResult RfbMessages::parseSecurityTypes(const uchar *data, int size, RfbSecurityTypes &out)
{
    if (size < 1)
        return RfbParseResult::more(1);
    // A count of 0 means refusal with a reason; any other count gives that many type bytes
    // straight after.
    const int count = data[0];
    if (count > 0) {
        // Needs 1 + count bytes, at most 256, since count is a single byte.
        if (size < 1 + count)
            return RfbParseResult::more(1 + count);
        out.types = QByteArray(reinterpret_cast<const char *>(data + 1), count);
        out.failureReason.clear();
        return RfbParseResult::ok(1 + count);
    }
    // One count byte plus the U32 reason length.
    if (size < 5)
        return RfbParseResult::more(5);
    const quint32 reasonLength = readU32BE(data + 1);
    // The length is refused before any wait for its bytes, so a huge value never makes NeedMore
    // ask for it. The refused value goes into the result.
    if (reasonLength > kMaxFailureReasonLength)
        return RfbParseResult::invalid("Security failure reason too long", reasonLength);
    // Computed in qint64 so that 5 plus a U32 length cannot overflow.
    const qint64 total = 5 + qint64(reasonLength);
    if (size < total)
        return RfbParseResult::more(total);
    out.types.clear();
    out.failureReason = QByteArray(reinterpret_cast<const char *>(data + 5), int(reasonLength));
    // Invalid even though the parse completed: the caller reads out.failureReason for the text.
    // Both fields of out are reset on each complete path.
    return RfbParseResult::invalid("Server offered no security type");
}

QByteArray RfbMessages::securityChoice(quint8 type)
{
    return QByteArray(1, char(type));
}

RfbParseResult RfbMessages::parseSecurityChoice(const uchar *data, int size, quint8 &out)
{
    if (size < 1)
        return RfbParseResult::more(1);
    // Any byte value is accepted; whether the type is one the caller supports is left to the
    // caller.
    out = data[0];
    return RfbParseResult::ok(1);
}

RfbParseResult RfbMessages::parseSecurityType(const uchar *data, int size, quint32 &out)
{
    if (size < 4)
        return RfbParseResult::more(4);
    // RFB 3.3 servers pick the type themselves and send it as a U32 instead of a list.
    out = readU32BE(data);
    return RfbParseResult::ok(4);
}

QByteArray RfbMessages::securityResult(quint32 result)
{
    QByteArray out;
    appendU32BE(out, result);
    return out;
}

RfbParseResult RfbMessages::parseSecurityResult(const uchar *data, int size, quint32 &out)
{
    if (size < 4)
        return RfbParseResult::more(4);
    out = readU32BE(data);
    return RfbParseResult::ok(4);
}

QByteArray RfbMessages::failureReason(const QByteArray &reason)
{
    QByteArray out;
    appendU32BE(out, quint32(reason.size()));
    out.append(reason);
    return out;
}

RfbParseResult RfbMessages::parseFailureReason(const uchar *data, int size, QByteArray &reason)
{
    if (size < 4)
        return RfbParseResult::more(4);
    // Same cap and overflow-safe total as the reason after an empty security list.
    const quint32 length = readU32BE(data);
    if (length > kMaxFailureReasonLength)
        return RfbParseResult::invalid("Failure reason too long", length);
    // Needs 4 length bytes plus the text. A length of 0 gives Ok(4) with an empty reason.
    const qint64 total = 4 + qint64(length);
    if (size < total)
        return RfbParseResult::more(total);
    reason = QByteArray(reinterpret_cast<const char *>(data + 4), int(length));
    return RfbParseResult::ok(total);
}

QByteArray RfbMessages::clientInit(bool shared)
{
    return QByteArray(1, shared ? char(1) : char(0));
}

RfbParseResult RfbMessages::parseClientInit(const uchar *data, int size, bool &shared)
{
    if (size < 1)
        return RfbParseResult::more(1);
    // Any non-zero byte asks for a shared session.
    shared = data[0] != 0;
    return RfbParseResult::ok(1);
}

QByteArray RfbMessages::serverInit(const RfbServerInit &init, const QByteArray &nameBytes)
{
    QByteArray out;
    // 24 fixed bytes: width, height, the 16-byte pixel format and the U32 name length.
    out.reserve(kServerInitFixedLength + nameBytes.size());
    appendU16BE(out, init.width);
    appendU16BE(out, init.height);
    appendPixelFormat(out, init.pixelFormat, init.bigEndian, init.trueColour);
    appendU32BE(out, quint32(nameBytes.size()));
    out.append(nameBytes);
    return out;
}

QByteArray RfbMessages::serverInit(const RfbServerInit &init)
{
    return serverInit(init, init.desktopName.toUtf8());
}

RfbParseResult RfbMessages::parseServerInit(const uchar *data, int size, RfbServerInit &out)
{
    if (size < kServerInitFixedLength)
        return RfbParseResult::more(kServerInitFixedLength);
    // out is filled before the name length is checked, so on NeedMore or Invalid the caller can
    // still inspect the pixel format and size.
    out.width = readU16BE(data);
    out.height = readU16BE(data + 2);
    readPixelFormat(data + 4, out.pixelFormat, out.bigEndian, out.trueColour);
    const quint32 nameLength = readU32BE(data + 20);
    out.nameLength = nameLength;
    // A name longer than 65536 bytes is refused before any wait for it.
    if (nameLength > kMaxDesktopNameLength)
        return RfbParseResult::invalid("Desktop name too long", nameLength);
    const qint64 total = kServerInitFixedLength + qint64(nameLength);
    if (size < total)
        return RfbParseResult::more(total);
    const char *name = reinterpret_cast<const char *>(data + kServerInitFixedLength);
    // The name ends at the first NUL byte if one is present. The wire length is still consumed in
    // full, and kept in nameLength.
    const char *end = std::find(name, name + nameLength, '\0');
    out.desktopName = QString::fromUtf8(name, int(end - name));
    return RfbParseResult::ok(total);
}

// ---------------------------------------------------------- client messages

QByteArray RfbMessages::setPixelFormat(const RfbPixelFormat &format)
{
    QByteArray out;
    out.reserve(20);
    // Type byte, 3 pad bytes and the 16-byte pixel format make 20 bytes.
    appendU8(out, RfbClientMessage::SetPixelFormat);
    appendPad(out, 3);
    // The client always asks for big-endian true-colour pixels.
    appendPixelFormat(out, format, true, true);
    return out;
}

RfbParseResult RfbMessages::parseSetPixelFormat(const uchar *data, int size, RfbSetPixelFormat &out)
{
    if (!typeMatches(data, size, RfbClientMessage::SetPixelFormat))
        return RfbParseResult::invalid("Not a SetPixelFormat message");
    if (size < 20)
        return RfbParseResult::more(20);
    readPixelFormat(data + 4, out.pixelFormat, out.bigEndian, out.trueColour);
    return RfbParseResult::ok(20);
}

QVector<qint32> RfbMessages::encodingList(bool useCopyRect, int compressLevel, int qualityLevel,
                                          const QVector<qint32> &pixelEncodings)
{
    QVector<qint32> list;
    // Caller-given encodings are kept only if the table knows them as pixel encodings. Duplicates
    // keep their first position.
    for (qint32 encoding : pixelEncodings) {
        const RfbEncodingTable::Row *row = RfbEncodingTable::find(encoding);
        // Unknown or non-pixel values are dropped here, so a caller list of only such values
        // leaves list empty and the table's own pixel rows are used.
        if (row && row->kind == RfbEncodingTable::Kind::Pixel && !list.contains(encoding))
            list << encoding;
    }
    // With an empty list the table's pixel rows are added too. Otherwise they are skipped, since
    // the caller's list already stands in for them.
    const bool tableChooses = list.isEmpty();
    for (const RfbEncodingTable::Row &row : RfbEncodingTable::rows()) {
        // Non-pixel rows (pseudo-encodings) are added in table order either way, after any
        // caller-chosen pixel encodings.
        if (row.kind == RfbEncodingTable::Kind::Pixel && !tableChooses)
            continue;
        switch (row.ask) {
        case RfbEncodingTable::Ask::Always:
            list << row.encoding;
            break;
        case RfbEncodingTable::Ask::WithCopyRectOption:
            if (useCopyRect)
                list << row.encoding;
            break;
        // Levels outside 0..9 would name other pseudo-encodings.
        case RfbEncodingTable::Ask::CompressLevel:
            // The level is an offset from the row's base value; compressLevel 12 is clamped and
            // adds 9.
            list << row.encoding + qBound(0, compressLevel, 9);
            break;
        case RfbEncodingTable::Ask::QualityLevel:
            list << row.encoding + qBound(0, qualityLevel, 9);
            break;
        }
    }
    return list;
}

QByteArray RfbMessages::setEncodings(const QVector<qint32> &encodings)
{
    // The count field is a U16, so at most 65535 encodings are written and the rest are dropped.
    const int count = std::min<int>(encodings.size(), 0xFFFF);
    QByteArray out;
    out.reserve(4 + 4 * count);
    appendU8(out, RfbClientMessage::SetEncodings);
    appendPad(out, 1);
    appendU16BE(out, quint16(count));
    for (int i = 0; i < count; ++i)
        appendU32BE(out, quint32(encodings.at(i)));
    return out;
}

RfbParseResult RfbMessages::parseSetEncodings(const uchar *data, int size, QVector<qint32> &out)
{
    if (!typeMatches(data, size, RfbClientMessage::SetEncodings))
        return RfbParseResult::invalid("Not a SetEncodings message");
    if (size < 4)
        return RfbParseResult::more(4);
    const int count = readU16BE(data + 2);
    // At most 4 + 4 × 65535 = 262144 bytes. qint64 keeps the product exact.
    const qint64 total = 4 + 4 * qint64(count);
    if (size < total)
        return RfbParseResult::more(total);
    out.clear();
    // out is cleared only once the whole message is buffered, so a NeedMore result leaves the
    // caller's previous list untouched.
    out.reserve(count);
    for (int i = 0; i < count; ++i)
        out.append(readS32BE(data + 4 + 4 * i));
    return RfbParseResult::ok(total);
}

QByteArray RfbMessages::framebufferUpdateRequest(bool incremental, quint16 x, quint16 y, quint16 width, quint16 height)
{
    QByteArray out;
    out.reserve(10);
    appendU8(out, RfbClientMessage::FramebufferUpdateRequest);
    // Non-incremental asks for the whole area again; incremental asks only for changes.
    appendU8(out, incremental ? 1 : 0);
    appendU16BE(out, x);
    appendU16BE(out, y);
    appendU16BE(out, width);
    appendU16BE(out, height);
    return out;
}

RfbParseResult RfbMessages::parseFramebufferUpdateRequest(const uchar *data, int size, RfbUpdateRequest &out)
{
    if (!typeMatches(data, size, RfbClientMessage::FramebufferUpdateRequest))
        return RfbParseResult::invalid("Not a FramebufferUpdateRequest message");
    if (size < 10)
        return RfbParseResult::more(10);
    out.incremental = data[1] != 0;
    out.x = readU16BE(data + 2);
    out.y = readU16BE(data + 4);
    out.width = readU16BE(data + 6);
    out.height = readU16BE(data + 8);
    return RfbParseResult::ok(10);
}

QByteArray RfbMessages::keyEvent(bool down, quint32 keySym)
{
    QByteArray out;
    out.reserve(8);
    appendU8(out, RfbClientMessage::KeyEvent);
    appendU8(out, down ? 1 : 0);
    // Two pad bytes put the keysym at offset 4, for 8 bytes in all.
    appendPad(out, 2);
    appendU32BE(out, keySym);
    return out;
}

RfbParseResult RfbMessages::parseKeyEvent(const uchar *data, int size, RfbKeyEvent &out)
{
    if (!typeMatches(data, size, RfbClientMessage::KeyEvent))
        return RfbParseResult::invalid("Not a KeyEvent message");
    if (size < 8)
        return RfbParseResult::more(8);
    out.down = data[1] != 0;
    out.keySym = readU32BE(data + 4);
    return RfbParseResult::ok(8);
}

QByteArray RfbMessages::pointerEvent(quint8 buttonMask, quint16 x, quint16 y)
{
    QByteArray out;
    out.reserve(6);
    appendU8(out, RfbClientMessage::PointerEvent);
    appendU8(out, buttonMask);
    appendU16BE(out, x);
    appendU16BE(out, y);
    return out;
}

RfbParseResult RfbMessages::parsePointerEvent(const uchar *data, int size, RfbPointerEvent &out)
{
    if (!typeMatches(data, size, RfbClientMessage::PointerEvent))
        return RfbParseResult::invalid("Not a PointerEvent message");
    if (size < 6)
        return RfbParseResult::more(6);
    out.buttonMask = data[1];
    out.x = readU16BE(data + 2);
    out.y = readU16BE(data + 4);
    return RfbParseResult::ok(6);
}

QByteArray RfbMessages::clientCutText(const QString &text)
{
    // Counts UTF-16 code units, not characters. Text of 70000 units is cut to 65536 before
    // conversion.
    int units = std::min(text.size(), kMaxClientCutTextUnits);
    // Do not cut a surrogate pair in half.
    if (units > 0 && units < text.size() && text.at(units - 1).isHighSurrogate())
        --units;
    // Conversion happens after cutting, so the UTF-8 length can be up to three times the unit
    // count.
    const QByteArray utf8 = text.left(units).toUtf8();
    QByteArray out;
    out.reserve(8 + utf8.size());
    appendU8(out, RfbClientMessage::ClientCutText);
    appendPad(out, 3);
    // The length field counts UTF-8 bytes, not characters.
    appendU32BE(out, quint32(utf8.size()));
    out.append(utf8);
    return out;
}

RfbParseResult RfbMessages::parseClientCutText(const uchar *data, int size, QByteArray &utf8)
{
    if (!typeMatches(data, size, RfbClientMessage::ClientCutText))
        return RfbParseResult::invalid("Not a ClientCutText message");
    if (size < 8)
        return RfbParseResult::more(8);
    const quint32 length = readU32BE(data + 4);
    // The same 4194304-byte cap is applied as for ServerCutText, checked before waiting for the
    // text.
    if (length > kMaxServerCutText)
        return RfbParseResult::invalid("Cut text too long");
    const qint64 total = 8 + qint64(length);
    if (size < total)
        return RfbParseResult::more(total);
    utf8 = QByteArray(reinterpret_cast<const char *>(data + 8), int(length));
    return RfbParseResult::ok(total);
}

namespace {

QByteArray dialectMessage(quint32 type, std::initializer_list<quint32> values)
{
    QByteArray out;
    // The dialect messages use a 4-byte type followed by U32 fields, so the length is 4 + 4 ×
    // values.
    out.reserve(4 + 4 * int(values.size()));
    appendU32BE(out, type);
    for (quint32 v : values)
        appendU32BE(out, v);
    return out;
}

// Checks the 4-byte type of a dialect message against the bytes present so far.
bool dialectTypeMatches(const uchar *data, int size, quint32 type)
{
    for (int i = 0; i < std::min(size, 4); ++i) {
        // Byte i is compared with bits 31..24 when i is 0, then 23..16 and so on, so a wrong type
        // is refused as soon as its first differing byte arrives.
        if (data[i] != uchar(type >> (24 - 8 * i)))
            return false;
    }
    return true;
}

} // namespace

QByteArray RfbMessages::enumDisplaysRequest()
{
    // Type plus one zero U32: 8 bytes, matching parseEnumDisplaysRequest's length.
    return dialectMessage(RfbClientMessage::EnumDisplaysRequest, { 0 });
}

RfbParseResult RfbMessages::parseEnumDisplaysRequest(const uchar *data, int size)
{
    if (!dialectTypeMatches(data, size, RfbClientMessage::EnumDisplaysRequest))
        return RfbParseResult::invalid("Not an EnumDisplaysRequest message");
    if (size < 8)
        return RfbParseResult::more(8);
    return RfbParseResult::ok(8);
}

QByteArray RfbMessages::setViewPortToDisplay(quint32 viewMode, quint32 display)
{
    // Type, view mode, display and a trailing zero U32: 16 bytes.
    return dialectMessage(RfbClientMessage::SetViewPortToDisplay, { viewMode, display, 0 });
}

RfbParseResult RfbMessages::parseSetViewPortToDisplay(const uchar *data, int size, RfbViewPortRequest &out)
{
    if (!dialectTypeMatches(data, size, RfbClientMessage::SetViewPortToDisplay))
        return RfbParseResult::invalid("Not a SetViewPortToDisplay message");
    if (size < 16)
        return RfbParseResult::more(16);
    // The fourth U32 at offset 12 is included in the length but not read.
    out.viewMode = readU32BE(data + 4);
    out.display = readU32BE(data + 8);
    return RfbParseResult::ok(16);
}

QByteArray RfbMessages::disableHostInput(bool disable)
{
    return dialectMessage(RfbClientMessage::DisableHostInput, { disable ? 1u : 0u });
}

RfbParseResult RfbMessages::parseDisableHostInput(const uchar *data, int size, bool &disable)
{
    if (!dialectTypeMatches(data, size, RfbClientMessage::DisableHostInput))
        return RfbParseResult::invalid("Not a DisableHostInputMessage message");
    if (size < 8)
        return RfbParseResult::more(8);
    disable = readU32BE(data + 4) != 0;
    return RfbParseResult::ok(8);
}

// ---------------------------------------------------------- server messages

const char *RfbMessages::serverMessageName(quint8 type)
{
    // Only the types listed here have a name; any other byte gets "".
    switch (type) {
    case RfbServerMessage::FramebufferUpdate:
        return "FramebufferUpdate";
    case RfbServerMessage::SetColourMapEntries:
        return "SetColourMapEntries";
    case RfbServerMessage::Bell:
        return "Bell";
    case RfbServerMessage::ServerCutText:
        return "ServerCutText";
    case RfbServerMessage::DisplaysResult:
        return "DisplaysResult";
    case RfbServerMessage::SetViewModeReply:
        return "SetViewModeReply";
    default:
        return "";
    }
}

QByteArray RfbMessages::framebufferUpdateHeader(quint16 rectCount)
{
    QByteArray out;
    // Type, 1 pad byte and a U16 rectangle count: kUpdateHeaderLength bytes. The rectangles follow
    // as separate headers and payloads.
    appendU8(out, RfbServerMessage::FramebufferUpdate);
    appendPad(out, 1);
    appendU16BE(out, rectCount);
    return out;
}

RfbParseResult RfbMessages::parseFramebufferUpdateHeader(const uchar *data, int size, quint16 &rectCount)
{
    if (!typeMatches(data, size, RfbServerMessage::FramebufferUpdate))
        return RfbParseResult::invalid("Not a FramebufferUpdate message");
    if (size < kUpdateHeaderLength)
        return RfbParseResult::more(kUpdateHeaderLength);
    rectCount = readU16BE(data + 2);
    return RfbParseResult::ok(kUpdateHeaderLength);
}

QByteArray RfbMessages::rectHeader(quint16 x, quint16 y, quint16 width, quint16 height, qint32 encoding)
{
    QByteArray out;
    out.reserve(kRectHeaderLength);
    appendU16BE(out, x);
    appendU16BE(out, y);
    appendU16BE(out, width);
    appendU16BE(out, height);
    appendU32BE(out, quint32(encoding));
    return out;
}

RfbParseResult RfbMessages::parseRectHeader(const uchar *data, int size, RfbRectHeader &out)
{
    if (size < kRectHeaderLength)
        return RfbParseResult::more(kRectHeaderLength);
    // No type byte: a rectangle header follows the update header or the previous rectangle's
    // payload. The rect is built from x, y, width and height as read, in that order.
    out.rect = RfbRect::fromGeometry(readU16BE(data), readU16BE(data + 2), readU16BE(data + 4), readU16BE(data + 6));
    out.encoding = readS32BE(data + 8);
    return RfbParseResult::ok(kRectHeaderLength);
}

QByteArray RfbMessages::copyRectPayload(quint16 srcX, quint16 srcY)
{
    QByteArray out;
    appendU16BE(out, srcX);
    appendU16BE(out, srcY);
    return out;
}

RfbParseResult RfbMessages::parseCopyRectPayload(const uchar *data, int size, quint16 &srcX, quint16 &srcY)
{
    if (size < kCopyRectPayloadLength)
        return RfbParseResult::more(kCopyRectPayloadLength);
    srcX = readU16BE(data);
    srcY = readU16BE(data + 2);
    return RfbParseResult::ok(kCopyRectPayloadLength);
}

QByteArray RfbMessages::setColourMapEntries(quint16 firstColour, quint16 count)
{
    QByteArray out;
    // 6 header bytes plus 6 per entry.
    out.reserve(6 + 6 * count);
    appendU8(out, RfbServerMessage::SetColourMapEntries);
    appendPad(out, 1);
    appendU16BE(out, firstColour);
    appendU16BE(out, count);
    // The entries are all zero bytes, 6 per colour.
    appendPad(out, 6 * count);
    return out;
}

RfbParseResult RfbMessages::parseSetColourMapEntries(const uchar *data, int size, RfbColourMapEntries &out)
{
    if (!typeMatches(data, size, RfbServerMessage::SetColourMapEntries))
        return RfbParseResult::invalid("Not a SetColourMapEntries message");
    if (size < 6)
        return RfbParseResult::more(6);
    // The count is read first so the full length, up to 6 + 6 × 65535, is known before the entries
    // are needed.
    const quint16 count = readU16BE(data + 4);
    const qint64 total = 6 + 6 * qint64(count);
    if (size < total)
        return RfbParseResult::more(total);
    // Only the first colour and count are kept; the entry bytes are counted in the length and
    // skipped.
    out.firstColour = readU16BE(data + 2);
    out.count = count;
    return RfbParseResult::ok(total);
}

QByteArray RfbMessages::bell()
{
    return QByteArray(1, char(RfbServerMessage::Bell));
}

RfbParseResult RfbMessages::parseBell(const uchar *data, int size)
{
    if (!typeMatches(data, size, RfbServerMessage::Bell))
        return RfbParseResult::invalid("Not a Bell message");
    // Reached only with 0 bytes, since typeMatches already refused any other first byte.
    if (size < 1)
        return RfbParseResult::more(1);
    return RfbParseResult::ok(1);
}

QByteArray RfbMessages::serverCutText(const QByteArray &utf8)
{
    QByteArray out;
    out.reserve(8 + utf8.size());
    appendU8(out, RfbServerMessage::ServerCutText);
    appendPad(out, 3);
    // The length field counts the bytes as given; the builder itself applies no cap.
    appendU32BE(out, quint32(utf8.size()));
    out.append(utf8);
    return out;
}

RfbParseResult RfbMessages::parseServerCutText(const uchar *data, int size, QByteArray &utf8)
{
    if (!typeMatches(data, size, RfbServerMessage::ServerCutText))
        return RfbParseResult::invalid("Not a ServerCutText message");
    if (size < 8)
        return RfbParseResult::more(8);
    const quint32 length = readU32BE(data + 4);
    if (length > kMaxServerCutText)
        return RfbParseResult::invalid("ServerCutText too long", length);
    const qint64 total = 8 + qint64(length);
    if (size < total)
        return RfbParseResult::more(total);
    utf8 = QByteArray(reinterpret_cast<const char *>(data + 8), int(length));
    return RfbParseResult::ok(total);
}

QByteArray RfbMessages::displaysResult(const QVector<RfbDisplayInfo> &displays)
{
    QByteArray out;
    // 8 header bytes plus 8 per display record.
    out.reserve(8 + 8 * displays.size());
    appendU8(out, RfbServerMessage::DisplaysResult);
    appendPad(out, 3);
    appendU32BE(out, quint32(displays.size()));
    for (const RfbDisplayInfo &d : displays) {
        appendU16BE(out, d.width);
        appendU16BE(out, d.height);
        appendU16BE(out, d.x);
        appendU16BE(out, d.y);
    }
    return out;
}

RfbParseResult RfbMessages::parseDisplaysResult(const uchar *data, int size, QVector<RfbDisplayInfo> &out)
{
    if (!typeMatches(data, size, RfbServerMessage::DisplaysResult))
        return RfbParseResult::invalid("Not a DisplaysResult message");
    if (size < 8)
        return RfbParseResult::more(8);
    const quint32 count = readU32BE(data + 4);
    // A count above 16 is refused before any wait, which also bounds the wait at 8 + 8 × 16 = 136
    // bytes.
    if (count > kMaxDisplays)
        return RfbParseResult::invalid("Invalid display number", count);
    // 8 header bytes plus 8 bytes per display record.
    const qint64 total = 8 + 8 * qint64(count);
    if (size < total)
        return RfbParseResult::more(total);
    out.clear();
    out.reserve(int(count));
    for (quint32 i = 0; i < count; ++i) {
        const uchar *r = data + 8 + 8 * i;
        RfbDisplayInfo d;
        // Displays are numbered from 1 in wire order; the first record gets index 1.
        d.index = quint16(i + 1);
        d.width = readU16BE(r);
        d.height = readU16BE(r + 2);
        d.x = readU16BE(r + 4);
        d.y = readU16BE(r + 6);
        out.append(d);
    }
    return RfbParseResult::ok(total);
}

QByteArray RfbMessages::setViewModeReply(quint32 viewMode, quint32 display, quint32 value)
{
    QByteArray out;
    out.reserve(16);
    // Type and 3 pad bytes, then three U32 values: 16 bytes.
    appendU8(out, RfbServerMessage::SetViewModeReply);
    appendPad(out, 3);
    appendU32BE(out, viewMode);
    appendU32BE(out, display);
    appendU32BE(out, value);
    return out;
}

RfbParseResult RfbMessages::parseSetViewModeReply(const uchar *data, int size, RfbViewModeReply &out)
{
    // The one-byte server type sits in front of 3 pad bytes, unlike the 4-byte type of the
    // client's dialect messages.
    if (!typeMatches(data, size, RfbServerMessage::SetViewModeReply))
        return RfbParseResult::invalid("Not a SetViewModeReply message");
    if (size < 16)
        return RfbParseResult::more(16);
    out.viewMode = readU32BE(data + 4);
    out.display = readU32BE(data + 8);
    out.value = readU32BE(data + 12);
    return RfbParseResult::ok(16);
}

} // namespace SkvViewer
