/*
 * Measures a Tight rectangle's payload from its leading bytes. The control byte picks fill, JPEG
 * or basic; a basic block may be preceded by a filter id and a palette, then comes either a raw
 * block or a compact length and a compressed block. Each step checks that its bytes have arrived
 * and otherwise reports how many are needed so far.
 */
#include "rfb/TightRectLayout.h"

namespace SkvViewer {

namespace {

// Blocks shorter than this are sent without compression.
constexpr qint64 kMinToCompress = 12;

// A compact length of one to three bytes at offset `at`: its value and the
// offset after it, or NeedMore.
bool compactLength(const uchar *p, qint64 available, int at, qint64 *value, int *end)
{
    // Each of the first two bytes gives seven bits, low bits first, and sets its top bit when
    // another byte follows; a third byte gives all eight of its bits above bit 14. The bytes 0x90
    // 0x4E give 0x10 + (0x4E << 7) = 10000.
    qint64 length = 0;
    for (int i = 0; i < 3; ++i) {
        if (available <= at + i)
            return false;
        const uchar b = p[at + i];
        length |= i < 2 ? qint64(b & 0x7F) << (7 * i) : qint64(b) << 14;
        if (i == 2 || !(b & 0x80)) {
            *value = length;
            *end = at + i + 1;
            return true;
        }
    }
    return false;
}

// The payload ends with a block of `length` bytes at `offset`.
RfbParseResult block(TightRectLayout *layout, qint64 available, int offset, qint64 length)
{
    layout->dataOffset = offset;
    layout->dataLength = length;
    const qint64 end = offset + length;
    return available >= end ? RfbParseResult::ok(end) : RfbParseResult::more(end);
}

// A block that follows its compact length at `at`.
RfbParseResult sizedBlock(const uchar *p, qint64 available, int at, TightRectLayout *layout)
{
    qint64 length = 0;
    if (!compactLength(p, available, at, &length, &at))
        return RfbParseResult::more(available + 1);
    return block(layout, available, at, length);
}

} // namespace

RfbParseResult TightRectLayout::measure(const uchar *p, qint64 available, int width, int height, int pixelBytes,
                                        TightRectLayout *layout)
{
    *layout = TightRectLayout();
    if (available < 1)
        return RfbParseResult::more(1);
    const int c = p[0];
    layout->control = c;
    const int type = c >> 4;
    int at = 1;
    if (type == 8) {
        layout->kind = Kind::Fill;
        return block(layout, available, at, pixelBytes);
    }
    if (type == 9) {
        layout->kind = Kind::Jpeg;
        return sizedBlock(p, available, at, layout);
    }
    // Types 8 and 9 were handled above, so any control byte from 0xA0 upward is refused.
    if (c >= 0xA0)
        return RfbParseResult::invalid("Invalid sub-encoding in Tight-encoded data");

    layout->kind = Kind::Basic;
    // Bits 4 and 5 name the stream, and bit 6 says a filter id follows.
    layout->streamIndex = (c >> 4) & 3;
    if (c & 0x40) {
        if (available < at + 1)
            return RfbParseResult::more(at + 1);
        layout->filter = p[at++];
        if (layout->filter > 2)
            return RfbParseResult::invalid("Unrecognized filter ID");
    }
    qint64 rowBytes = qint64(width) * pixelBytes;
    if (layout->filter == 1) {
        if (available < at + 1)
            return RfbParseResult::more(at + 1);
        layout->colourCount = p[at++] + 1;
        at += layout->colourCount * pixelBytes;
        if (available < at)
            return RfbParseResult::more(at);
        // Palette indices take one byte per pixel for more than two colours, and otherwise one bit
        // per pixel with each row padded to a byte. A width of 10 then takes 2 bytes a row.
        rowBytes = layout->colourCount > 2 ? width : (width + 7) / 8;
    }
    layout->rawLength = rowBytes * height;
    // Below 12 raw bytes the block follows with no length in front of it.
    if (layout->rawLength < kMinToCompress)
        return block(layout, available, at, layout->rawLength);
    layout->compressed = true;
    return sizedBlock(p, available, at, layout);
}

} // namespace SkvViewer
