#pragma once

#include "rfb/RfbDisplayInfo.h"
#include "rfb/RfbPixelFormat.h"
#include "rfb/RfbRect.h"

#include <QByteArray>
#include <QString>
#include <QVector>

namespace SkvViewer {

// Outcome of parsing one message at the front of a byte range. Parsers never
// read past the range they are given and never consume anything themselves.
enum class RfbParseStatus { Ok, NeedMore, Invalid };

struct RfbParseResult
{
    RfbParseStatus status = RfbParseStatus::NeedMore;
    // Ok: the message's length in bytes. NeedMore: the total length known so
    // far to be needed (at least size + 1), so callers can apply byte caps.
    qint64 length = 0;
    // Invalid: why, as a fixed text.
    const char *error = nullptr;
    // Invalid for a length or count beyond its cap: the value refused.
    qint64 value = 0;

    bool isOk() const { return status == RfbParseStatus::Ok; }
    bool needsMore() const { return status == RfbParseStatus::NeedMore; }
    bool isInvalid() const { return status == RfbParseStatus::Invalid; }

    static RfbParseResult ok(qint64 length) { return { RfbParseStatus::Ok, length, nullptr }; }
    static RfbParseResult more(qint64 length) { return { RfbParseStatus::NeedMore, length, nullptr }; }
    static RfbParseResult invalid(const char *error, qint64 value = 0)
    {
        return { RfbParseStatus::Invalid, 0, error, value };
    }
};

struct RfbVersion
{
    int major = 0;
    int minor = 0;
    bool operator==(const RfbVersion &o) const { return major == o.major && minor == o.minor; }
};

// The client's answer to the server's ProtocolVersion.
struct RfbVersionAnswer
{
    RfbVersion version;
    bool extendedProtocol = false; // the server's major is above 100
};

struct RfbSecurityTypes
{
    QByteArray types;            // one byte per offered type
    QByteArray failureReason;    // when the server offered none
};

struct RfbServerInit
{
    quint16 width = 0;
    quint16 height = 0;
    RfbPixelFormat pixelFormat;
    bool bigEndian = false;
    bool trueColour = false;
    QString desktopName;
    quint32 nameLength = 0; // bytes of the name on the wire
};

struct RfbRectHeader
{
    RfbRect rect;
    qint32 encoding = 0;
};

struct RfbColourMapEntries
{
    quint16 firstColour = 0;
    quint16 count = 0;
};

struct RfbViewModeReply
{
    quint32 viewMode = 0;
    quint32 display = 0;
    quint32 value = 0;
};

struct RfbSetPixelFormat
{
    RfbPixelFormat pixelFormat;
    bool bigEndian = false;
    bool trueColour = false;
};

struct RfbUpdateRequest
{
    bool incremental = false;
    quint16 x = 0;
    quint16 y = 0;
    quint16 width = 0;
    quint16 height = 0;
};

struct RfbKeyEvent
{
    bool down = false;
    quint32 keySym = 0;
};

struct RfbPointerEvent
{
    quint8 buttonMask = 0;
    quint16 x = 0;
    quint16 y = 0;
};

struct RfbViewPortRequest
{
    quint32 viewMode = 0;
    quint32 display = 0;
};

// Byte layout of every message of the dialect, both directions: a builder
// that returns the complete message and a parser for the front of a buffer.
class RfbMessages
{
public:
    static constexpr int kProtocolVersionLength = 12;
    static constexpr int kServerInitFixedLength = 24;
    static constexpr int kRectHeaderLength = 12;
    static constexpr int kUpdateHeaderLength = 4;
    static constexpr int kCopyRectPayloadLength = 4;
    static constexpr quint32 kMaxServerCutText = 4194304;  // 0x400000
    static constexpr quint32 kMaxDisplays = 16;
    static constexpr quint32 kMaxDesktopNameLength = 65536;
    static constexpr quint32 kMaxFailureReasonLength = 65536;
    static constexpr int kMaxClientCutTextUnits = 65536;   // UTF-16 code units

    // --- handshake ---
    static QByteArray serverProtocolVersion(const RfbVersion &version);   // "RFB %03d.%03d\n"
    static RfbParseResult parseProtocolVersion(const uchar *data, int size, RfbVersion &out);
    static RfbVersionAnswer chooseVersion(const RfbVersion &server);
    static QByteArray clientProtocolVersion(const RfbVersion &answer);    // "RFB 00%1.00%2\n"

    static QByteArray securityTypes(const QByteArray &types, const QByteArray &failureReason = {});
    // A count of 0 is followed by a reason text; that parses as Invalid with
    // out.failureReason set once the whole reason is buffered.
    static RfbParseResult parseSecurityTypes(const uchar *data, int size, RfbSecurityTypes &out);
    static QByteArray securityChoice(quint8 type = 1);
    static RfbParseResult parseSecurityChoice(const uchar *data, int size, quint8 &out);
    // RFB 3.3: the server's choice as a U32 (0: refused, a failure reason follows).
    static RfbParseResult parseSecurityType(const uchar *data, int size, quint32 &out);
    static QByteArray securityResult(quint32 result);
    static RfbParseResult parseSecurityResult(const uchar *data, int size, quint32 &out);
    // The U32 length and text that follow a refusal (security type 0, a failed SecurityResult).
    static QByteArray failureReason(const QByteArray &reason);
    static RfbParseResult parseFailureReason(const uchar *data, int size, QByteArray &reason);
    static QByteArray clientInit(bool shared = true);
    static RfbParseResult parseClientInit(const uchar *data, int size, bool &shared);
    static QByteArray serverInit(const RfbServerInit &init, const QByteArray &nameBytes);
    static QByteArray serverInit(const RfbServerInit &init); // name from init.desktopName
    // Once the fixed part is buffered, out holds its fields (name length
    // included) whatever the result, so the pixel format can be refused
    // before the name arrives.
    static RfbParseResult parseServerInit(const uchar *data, int size, RfbServerInit &out);

    // --- client messages ---
    static QByteArray setPixelFormat(const RfbPixelFormat &format);
    static RfbParseResult parseSetPixelFormat(const uchar *data, int size, RfbSetPixelFormat &out);
    // SetEncodings' list: RfbEncodingTable's rows in their order, as the
    // options ask for them. A non-empty `pixelEncodings` replaces the
    // table's pixel encodings (those of its rows, in its own order, first).
    static QVector<qint32> encodingList(bool useCopyRect, int compressLevel, int qualityLevel,
                                        const QVector<qint32> &pixelEncodings = {});
    static QByteArray setEncodings(const QVector<qint32> &encodings);
    static RfbParseResult parseSetEncodings(const uchar *data, int size, QVector<qint32> &out);
    static QByteArray framebufferUpdateRequest(bool incremental, quint16 x, quint16 y, quint16 width, quint16 height);
    static RfbParseResult parseFramebufferUpdateRequest(const uchar *data, int size, RfbUpdateRequest &out);
    static QByteArray keyEvent(bool down, quint32 keySym);
    static RfbParseResult parseKeyEvent(const uchar *data, int size, RfbKeyEvent &out);
    static QByteArray pointerEvent(quint8 buttonMask, quint16 x, quint16 y);
    static RfbParseResult parsePointerEvent(const uchar *data, int size, RfbPointerEvent &out);
    // UTF-8 of at most the first 65536 UTF-16 code units (a split surrogate pair is dropped).
    static QByteArray clientCutText(const QString &text);
    static RfbParseResult parseClientCutText(const uchar *data, int size, QByteArray &utf8);
    static QByteArray enumDisplaysRequest();
    static RfbParseResult parseEnumDisplaysRequest(const uchar *data, int size);
    static QByteArray setViewPortToDisplay(quint32 viewMode, quint32 display);
    static RfbParseResult parseSetViewPortToDisplay(const uchar *data, int size, RfbViewPortRequest &out);
    static QByteArray disableHostInput(bool disable);
    static RfbParseResult parseDisableHostInput(const uchar *data, int size, bool &disable);

    // --- server messages ---
    static const char *serverMessageName(quint8 type); // "" for an unknown type
    static QByteArray framebufferUpdateHeader(quint16 rectCount);
    static RfbParseResult parseFramebufferUpdateHeader(const uchar *data, int size, quint16 &rectCount);
    static QByteArray rectHeader(quint16 x, quint16 y, quint16 width, quint16 height, qint32 encoding);
    static RfbParseResult parseRectHeader(const uchar *data, int size, RfbRectHeader &out);
    // The 4 bytes after a CopyRect header.
    static QByteArray copyRectPayload(quint16 srcX, quint16 srcY);
    static RfbParseResult parseCopyRectPayload(const uchar *data, int size, quint16 &srcX, quint16 &srcY);
    // Length 6 + 6 x count; entries are zero (the viewer never uses a colour map).
    static QByteArray setColourMapEntries(quint16 firstColour, quint16 count);
    static RfbParseResult parseSetColourMapEntries(const uchar *data, int size, RfbColourMapEntries &out);
    static QByteArray bell();
    static RfbParseResult parseBell(const uchar *data, int size);
    static QByteArray serverCutText(const QByteArray &utf8);
    static RfbParseResult parseServerCutText(const uchar *data, int size, QByteArray &utf8);
    // Wire order of each record: width, height, x, y.
    static QByteArray displaysResult(const QVector<RfbDisplayInfo> &displays);
    static RfbParseResult parseDisplaysResult(const uchar *data, int size, QVector<RfbDisplayInfo> &out);
    static QByteArray setViewModeReply(quint32 viewMode, quint32 display, quint32 value);
    static RfbParseResult parseSetViewModeReply(const uchar *data, int size, RfbViewModeReply &out);

    // Convenience for tests and tools.
    static const uchar *bytes(const QByteArray &a) { return reinterpret_cast<const uchar *>(a.constData()); }
};

} // namespace SkvViewer
