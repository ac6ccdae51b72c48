/*
 * Holds one decoder per pixel encoding and screens each rectangle against the shared framebuffer
 * before handing it on. createDecoders() fills the entries from the encoding table's pixel rows,
 * and initAll() then gives each decoder the pixel format and the framebuffer. decode() clips or
 * refuses a rectangle by its row's rule before its decoder sees it, and keeps the reason for a
 * refusal. Clearing a table that had decoders releases the framebuffer.
 */
#include "rfb/RfbDecoderTable.h"

#include "rfb/RfbFrameBuffer.h"

#include <algorithm>

namespace SkvViewer {

namespace {

bool hasMemory(const RfbFrameBuffer *fb)
{
    // Both the allocated flag and the pixel pointer must be set; a null framebuffer counts as
    // having no memory.
    return fb && fb->allocated && fb->pixels;
}

} // namespace

RfbDecoderTable::RfbDecoderTable(RfbFrameBuffer *frameBuffer)
    : mFrameBuffer(frameBuffer)
{
}

RfbDecoderTable::~RfbDecoderTable()
{
    clear();
}

void RfbDecoderTable::createDecoders()
{
    mEntries.clear();
    for (const RfbEncodingTable::Row &row : RfbEncodingTable::rows()) {
        if (row.kind == RfbEncodingTable::Kind::Pixel)
            mEntries.push_back({ &row, row.makeDecoder() });
    }
}

void RfbDecoderTable::clear()
{
    if (mEntries.empty())
        return;
    mEntries.clear();
    // Only when there were decoders, so a second clear(), such as the destructor's after an
    // explicit one, releases nothing.
    if (mFrameBuffer)
        mFrameBuffer->release();
}

std::optional<qint32> RfbDecoderTable::initAll(const RfbPixelFormat &format)
{
    for (const Entry &entry : mEntries) {
        // Stops at the first refusal, so the decoders after it are not initialised for this
        // format.
        if (!entry.decoder->init(format, mFrameBuffer))
            return entry.row->encoding;
    }
    return std::nullopt;
}

bool RfbDecoderTable::inside(const RfbRect &rect) const
{
    return hasMemory(mFrameBuffer) && rect.fitsIn(mFrameBuffer->width, mFrameBuffer->height);
}

int RfbDecoderTable::decode(const Entry &entry, RfbInputBuffer &buffer, const RfbRect &rect)
{
    RfbRect target = rect;
    if (entry.row->outside == RfbEncodingTable::Outside::Clipped) {
        // In int: x + width must not wrap at 16 bits.
        const int width = hasMemory(mFrameBuffer) ? mFrameBuffer->width : 0;
        const int height = hasMemory(mFrameBuffer) ? mFrameBuffer->height : 0;
        // Example: a framebuffer 800 wide and a rectangle at x 780, 40 wide give w = clamp(20, 0,
        // 40) = 20; at x 900 the difference is negative, so w is 0 and the target is empty.
        const int w = std::clamp(width - int(rect.x), 0, int(rect.width));
        const int h = std::clamp(height - int(rect.y), 0, int(rect.height));
        target = RfbRect::fromGeometry(rect.x, rect.y, quint16(w), quint16(h));
    } else if (!hasMemory(mFrameBuffer)) {
        mErrorString = QStringLiteral("No framebuffer memory");
        return DecoderInterface::Refused;
    } else if (!rect.fitsIn(mFrameBuffer->width, mFrameBuffer->height)) {
        mErrorString = QString::asprintf("Rectangle out of the framebuffer bounds (%d,%d %dx%d)", rect.x, rect.y,
                                         rect.width, rect.height);
        return DecoderInterface::Refused;
    }
    const int result = entry.decoder->decode(buffer, target);
    // The error text is copied only for real failures; NeedMore keeps the previous message.
    if (result != DecoderInterface::Done && result != DecoderInterface::NeedMore)
        mErrorString = entry.decoder->errorString();
    return result;
}

} // namespace SkvViewer
