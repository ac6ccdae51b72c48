// Rectangle streams for the Tight, CopyRect and pseudo decoders. Input:
// byte 0 bit 0 picks the 256-colour format, bytes 1 and 2 the framebuffer
// size (1..64), byte 3 seeds the piece sizes; the rest is rectangles.
// The stream is decoded whole and in pieces; both must agree exactly. It is
// also cut into rectangles by the decoders' length-only measure (for Tight,
// TightRectLayout), and fed rectangle by rectangle: each cut must be exactly
// one rectangle to the decoders, and a rectangle the measure refuses the
// decoders refuse.
#include "RectStreamPlayer.h"

#include "rfb/RfbFrameBuffer.h"
#include "rfb/RfbMessages.h"

#include <QLoggingCategory>

#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace SkvViewer;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    QLoggingCategory::setFilterRules(QStringLiteral("rfb.decode=false"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 4 || size > (1u << 22))
        return 0;
    const RfbPixelFormat format = (data[0] & 1) ? pixelFormat256 : defaultPixelFormat;
    const int width = 1 + data[1] % 64;
    const int height = 1 + data[2] % 64;
    quint32 seed = data[3] | 0x100u;
    const char *stream = reinterpret_cast<const char *>(data + 4);
    const int length = int(size - 4);

    RfbFrameBuffer whole;
    RfbFrameBuffer pieces;
    if (!whole.reinit(width, height, format) || !pieces.reinit(width, height, format))
        std::abort();
    RectStreamPlayer wholePlayer(&whole);
    RectStreamPlayer piecePlayer(&pieces);
    wholePlayer.setMaxDesktopSide(256);
    piecePlayer.setMaxDesktopSide(256);

    wholePlayer.feed(stream, length);
    for (int offset = 0; offset < length;) {
        seed = seed * 1103515245u + 12345u;
        const int piece = std::min(length - offset, 1 + int((seed >> 16) % 97));
        if (!piecePlayer.feed(stream + offset, piece))
            break;
        offset += piece;
    }

    // Cut by the length-only parse; a pseudo-rectangle ends the walk (a
    // DesktopSize changes what fits, and nothing after it is measured).
    RfbFrameBuffer cut;
    if (!cut.reinit(width, height, format))
        std::abort();
    RectStreamPlayer cutPlayer(&cut);
    cutPlayer.setMaxDesktopSide(256);
    const auto *bytes = reinterpret_cast<const uchar *>(stream);
    RfbDecoderTable &decoders = cutPlayer.decoders();
    for (int offset = 0; !cutPlayer.failed();) {
        const int header = RfbMessages::kRectHeaderLength;
        RfbRectHeader rect;
        if (!RfbMessages::parseRectHeader(bytes + offset, length - offset, rect).isOk())
            break;
        // Measured by its decoder, as the engine does before it asks for the next update.
        const RfbDecoderTable::Entry *entry = decoders.find(rect.encoding);
        if (!entry)
            break;
        const RfbParseResult r = decoders.accepts(*entry, rect.rect)
            ? entry->decoder->measure(bytes + offset + header, length - offset - header, rect.rect)
            : RfbParseResult::invalid("Rectangle outside the framebuffer");
        const bool refused = r.isInvalid();
        const qint64 rectLength = header + r.length;
        if (!refused && rectLength > length - offset)
            break;
        const int done = cutPlayer.rectsDone();
        cutPlayer.feed(stream + offset, refused ? length - offset : int(rectLength));
        if (refused) {
            if (!cutPlayer.failed())
                std::abort();
            break;
        }
        if (!cutPlayer.failed() && (cutPlayer.rectsDone() != done + 1 || cutPlayer.pending() != 0))
            std::abort();
        offset += int(rectLength);
    }

    if (wholePlayer.failed() != piecePlayer.failed() || wholePlayer.rectsDone() != piecePlayer.rectsDone())
        std::abort();
    if (whole.allocated != pieces.allocated || whole.width != pieces.width || whole.height != pieces.height)
        std::abort();
    if (whole.allocated && std::memcmp(whole.pixels, pieces.pixels, size_t(whole.byteCount())) != 0)
        std::abort();
    return 0;
}
