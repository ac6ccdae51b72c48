// The parsers of everything a server sends, plus the client-message parsers.
// Byte 0 picks where the stream starts (0: ProtocolVersion, 1: security
// types (and the 3.3 type, a failure reason), 2: ServerInit, otherwise server
// messages); the rest is the stream.
// Each parser must stay inside its input, a complete message must be seen
// as incomplete when its last byte is missing, and nothing may crash.
#include "rfb/RfbDecoderTable.h"
#include "rfb/RfbEncoding.h"
#include "rfb/RfbEncodingTable.h"
#include "rfb/RfbFrameBuffer.h"
#include "rfb/RfbMessages.h"

#include <cstdint>
#include <cstdlib>

using namespace SkvViewer;

namespace {

// `emptyOk`: a decoder's payload may be empty; a message never is.
template <typename Parse>
RfbParseResult checked(const uchar *p, int size, Parse parse, bool emptyOk = false)
{
    const RfbParseResult r = parse(p, size);
    if (r.isOk()) {
        if (r.length < (emptyOk ? 0 : 1) || r.length > size)
            std::abort();
        // The same bytes one short are incomplete, never valid or refused.
        if (r.length > 0 && !parse(p, int(r.length - 1)).needsMore())
            std::abort();
    } else if (r.needsMore()) {
        if (r.length <= size)
            std::abort();
    } else if (!r.error) {
        std::abort();
    }
    return r;
}

// A decoder's measure holds to the same rules.
RfbParseResult measured(DecoderInterface &decoder, const uchar *p, int size, const RfbRect &rect)
{
    return checked(p, size, [&](const uchar *d, int n) { return decoder.measure(d, n, rect); }, true);
}

void clientParsers(const uchar *p, int size)
{
    RfbSetPixelFormat spf;
    checked(p, size, [&](const uchar *d, int n) { return RfbMessages::parseSetPixelFormat(d, n, spf); });
    QVector<qint32> encodings;
    checked(p, size, [&](const uchar *d, int n) { return RfbMessages::parseSetEncodings(d, n, encodings); });
    RfbUpdateRequest request;
    checked(p, size, [&](const uchar *d, int n) { return RfbMessages::parseFramebufferUpdateRequest(d, n, request); });
    RfbKeyEvent key;
    checked(p, size, [&](const uchar *d, int n) { return RfbMessages::parseKeyEvent(d, n, key); });
    RfbPointerEvent pointer;
    checked(p, size, [&](const uchar *d, int n) { return RfbMessages::parsePointerEvent(d, n, pointer); });
    QByteArray text;
    checked(p, size, [&](const uchar *d, int n) { return RfbMessages::parseClientCutText(d, n, text); });
    checked(p, size, [&](const uchar *d, int n) { return RfbMessages::parseEnumDisplaysRequest(d, n); });
    RfbViewPortRequest viewPort;
    checked(p, size, [&](const uchar *d, int n) { return RfbMessages::parseSetViewPortToDisplay(d, n, viewPort); });
    bool disable = false;
    checked(p, size, [&](const uchar *d, int n) { return RfbMessages::parseDisableHostInput(d, n, disable); });
}

// The decoders as the engine holds them, on a framebuffer of kSide x kSide
// pixels in the default format: a decoder measures only after its init().
constexpr int kSide = 256;

RfbDecoderTable &decoders()
{
    static RfbFrameBuffer frameBuffer;
    static RfbDecoderTable table(&frameBuffer);
    if (table.isEmpty()) {
        if (!frameBuffer.reinit(kSide, kSide, defaultPixelFormat))
            std::abort();
        table.createDecoders();
        if (table.initAll(defaultPixelFormat))
            std::abort();
    }
    return table;
}

// One FramebufferUpdate: rectangle headers, pseudo-rectangles as the
// encoding table has them, and the payloads of pixel rectangles as their
// decoders measure them, which must hold to the parsers' rules too. A pixel
// rectangle that the framebuffer does not take, or that its decoder
// refuses, ends the walk, as it ends the engine's stream. Returns the bytes
// used, or -1 to stop.
int walkUpdate(const uchar *p, int size)
{
    RfbDecoderTable &table = decoders();
    quint16 count = 0;
    RfbParseResult r = checked(p, size, [&](const uchar *d, int n) { return RfbMessages::parseFramebufferUpdateHeader(d, n, count); });
    if (!r.isOk())
        return -1;
    int offset = int(r.length);
    for (int i = 0; i < count; ++i) {
        RfbRectHeader header;
        r = checked(p + offset, size - offset, [&](const uchar *d, int n) { return RfbMessages::parseRectHeader(d, n, header); });
        if (!r.isOk())
            return -1;
        offset += int(r.length);
        if (header.rect.right != quint16(header.rect.x + header.rect.width))
            std::abort();
        // The CopyRect payload's parser, on whatever follows a header.
        quint16 sx = 0, sy = 0;
        checked(p + offset, size - offset,
                [&](const uchar *d, int n) { return RfbMessages::parseCopyRectPayload(d, n, sx, sy); });
        if (const RfbDecoderTable::Entry *entry = table.find(header.encoding)) {
            if (!table.accepts(*entry, header.rect))
                return -1;
            r = measured(*entry->decoder, p + offset, size - offset, header.rect);
            if (!r.isOk())
                return -1;
            offset += int(r.length);
            continue;
        }
        const RfbEncodingTable::Row *row = RfbEncodingTable::find(header.encoding);
        if (!row || row->kind != RfbEncodingTable::Kind::Pseudo)
            return -1;
        if (row->pseudo == RfbEncodingTable::Pseudo::EndsUpdate)
            break;
    }
    return offset;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > (1u << 20))
        return 0;
    const int start = data[0];
    const uchar *p = data + 1;
    int left = int(size - 1);
    clientParsers(p, left);

    RfbParseResult r;
    if (start == 0) {
        RfbVersion version;
        r = checked(p, left, [&](const uchar *d, int n) { return RfbMessages::parseProtocolVersion(d, n, version); });
        if (!r.isOk())
            return 0;
        const RfbVersionAnswer answer = RfbMessages::chooseVersion(version);
        if (RfbMessages::clientProtocolVersion(answer.version).size() != 12)
            std::abort();
        p += r.length;
        left -= int(r.length);
    }
    if (start <= 1) {
        // A 3.3 server names its one type; a refusal at any step carries a reason.
        quint32 type = 0;
        checked(p, left, [&](const uchar *d, int n) { return RfbMessages::parseSecurityType(d, n, type); });
        QByteArray reason;
        checked(p, left, [&](const uchar *d, int n) { return RfbMessages::parseFailureReason(d, n, reason); });
        RfbSecurityTypes types;
        r = checked(p, left, [&](const uchar *d, int n) { return RfbMessages::parseSecurityTypes(d, n, types); });
        if (!r.isOk())
            return 0;
        p += r.length;
        left -= int(r.length);
        quint32 result = 0;
        r = checked(p, left, [&](const uchar *d, int n) { return RfbMessages::parseSecurityResult(d, n, result); });
        if (!r.isOk())
            return 0;
        p += r.length;
        left -= int(r.length);
    }
    if (start <= 2) {
        RfbServerInit init;
        r = checked(p, left, [&](const uchar *d, int n) { return RfbMessages::parseServerInit(d, n, init); });
        if (!r.isOk())
            return 0;
        p += r.length;
        left -= int(r.length);
    }

    while (left > 0) {
        int used = -1;
        switch (p[0]) {
        case RfbServerMessage::FramebufferUpdate:
            used = walkUpdate(p, left);
            break;
        case RfbServerMessage::SetColourMapEntries: {
            RfbColourMapEntries entries;
            r = checked(p, left, [&](const uchar *d, int n) { return RfbMessages::parseSetColourMapEntries(d, n, entries); });
            used = r.isOk() ? int(r.length) : -1;
            break;
        }
        case RfbServerMessage::Bell:
            r = checked(p, left, [&](const uchar *d, int n) { return RfbMessages::parseBell(d, n); });
            used = r.isOk() ? int(r.length) : -1;
            break;
        case RfbServerMessage::ServerCutText: {
            QByteArray text;
            r = checked(p, left, [&](const uchar *d, int n) { return RfbMessages::parseServerCutText(d, n, text); });
            used = r.isOk() ? int(r.length) : -1;
            break;
        }
        case RfbServerMessage::DisplaysResult: {
            QVector<RfbDisplayInfo> displays;
            r = checked(p, left, [&](const uchar *d, int n) { return RfbMessages::parseDisplaysResult(d, n, displays); });
            used = r.isOk() ? int(r.length) : -1;
            if (r.isOk() && RfbMessages::displaysResult(displays).size() != r.length)
                std::abort();
            break;
        }
        case RfbServerMessage::SetViewModeReply: {
            RfbViewModeReply reply;
            r = checked(p, left, [&](const uchar *d, int n) { return RfbMessages::parseSetViewModeReply(d, n, reply); });
            used = r.isOk() ? int(r.length) : -1;
            break;
        }
        default:
            break;
        }
        if (used <= 0)
            break;
        p += used;
        left -= used;
    }
    return 0;
}
