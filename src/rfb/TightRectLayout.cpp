#include "rfb/TightRectLayout.h"

namespace SkvViewer {

namespace {

// Blocks shorter than this are sent without compression.
constexpr qint64 kMinToCompress = 12;

RfbParseResult needMore(qint64 needed)
{
    RfbParseResult r;
    r.status = RfbParseStatus::NeedMore;
    r.length = needed;
    return r;
}

RfbParseResult invalid(const char *why)
{
    RfbParseResult r;
    r.status = RfbParseStatus::Invalid;
    r.error = why;
    return r;
}

RfbParseResult ok(qint64 length)
{
    RfbParseResult r;
    r.status = RfbParseStatus::Ok;
    r.length = length;
    return r;
}

// A compact length of one to three bytes at offset `at`: its value and the
// offset after it, or NeedMore.
bool compactLength(const uchar *p, qint64 available, int at, qint64 *value, int *end)
{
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

} // namespace

RfbParseResult TightRectLayout::measure(const uchar *p, qint64 available, int width, int height, int pixelBytes,
                                        TightRectLayout *layout)
{
    *layout = TightRectLayout();
    if (available < 1)
        return needMore(1);
    const int c = p[0];
    layout->control = c;
    const int type = c >> 4;
    int at = 1;
    if (type == 8) {
        layout->kind = Kind::Fill;
        layout->dataOffset = at;
        layout->dataLength = pixelBytes;
        return available >= at + pixelBytes ? ok(at + pixelBytes) : needMore(at + pixelBytes);
    }
    if (type == 9) {
        layout->kind = Kind::Jpeg;
        qint64 length = 0;
        if (!compactLength(p, available, at, &length, &at))
            return needMore(available + 1);
        layout->dataOffset = at;
        layout->dataLength = length;
        return available >= at + length ? ok(at + length) : needMore(at + length);
    }
    if (c >= 0xA0)
        return invalid("Invalid sub-encoding in Tight-encoded data");

    layout->kind = Kind::Basic;
    layout->streamIndex = (c >> 4) & 3;
    if (c & 0x40) {
        if (available < at + 1)
            return needMore(at + 1);
        layout->filter = p[at++];
        if (layout->filter > 2)
            return invalid("Unrecognized filter ID");
    }
    qint64 rowBytes = qint64(width) * pixelBytes;
    if (layout->filter == 1) {
        if (available < at + 1)
            return needMore(at + 1);
        layout->colourCount = p[at++] + 1;
        at += layout->colourCount * pixelBytes;
        if (available < at)
            return needMore(at);
        rowBytes = layout->colourCount > 2 ? width : (width + 7) / 8;
    }
    layout->rawLength = rowBytes * height;
    if (layout->rawLength < kMinToCompress) {
        layout->dataOffset = at;
        layout->dataLength = layout->rawLength;
        return available >= at + layout->rawLength ? ok(at + layout->rawLength) : needMore(at + layout->rawLength);
    }
    layout->compressed = true;
    qint64 length = 0;
    if (!compactLength(p, available, at, &length, &at))
        return needMore(available + 1);
    layout->dataOffset = at;
    layout->dataLength = length;
    return available >= at + length ? ok(at + length) : needMore(at + length);
}

} // namespace SkvViewer
