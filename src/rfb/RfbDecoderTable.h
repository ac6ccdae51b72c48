#pragma once

#include "rfb/DecoderInterface.h"
#include "rfb/RfbEncodingTable.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

class RfbFrameBuffer;

namespace SkvViewer {

// The decoders of one stream, one for each pixel encoding of RfbEncodingTable,
// and what they share: the framebuffer. Every rectangle is checked against
// the framebuffer here, before its decoder sees it, as its row says (refused
// when it reaches past the framebuffer, or clipped to it); dropping the
// decoders releases the framebuffer, so every stream starts from an empty one.
class RfbDecoderTable
{
public:
    struct Entry
    {
        const RfbEncodingTable::Row *row;
        std::unique_ptr<DecoderInterface> decoder;
    };

    explicit RfbDecoderTable(RfbFrameBuffer *frameBuffer);
    ~RfbDecoderTable();
    RfbDecoderTable(const RfbDecoderTable &) = delete;
    RfbDecoderTable &operator=(const RfbDecoderTable &) = delete;

    // Creates a decoder for every pixel encoding (replacing any present).
    void createDecoders();
    // Drops the decoders; when there were any, releases the framebuffer.
    void clear();
    bool isEmpty() const { return mEntries.empty(); }

    // The decoder of an encoding and its row; null when it has none.
    const Entry *find(qint32 encoding) const
    {
        for (const Entry &entry : mEntries) {
            if (entry.row->encoding == encoding)
                return &entry;
        }
        return nullptr;
    }

    // init() of every decoder; the encoding of the first one that refuses, or nothing.
    std::optional<qint32> initAll(const RfbPixelFormat &format);

    // Whether the rectangle lies inside the framebuffer's memory.
    bool inside(const RfbRect &rect) const;
    // Whether the rectangle may go to its decoder as it lies: inside, or
    // anywhere for an encoding whose rectangles are clipped.
    bool accepts(const Entry &entry, const RfbRect &rect) const
    {
        return entry.row->outside == RfbEncodingTable::Outside::Clipped || inside(rect);
    }
    // The rectangle checked against the framebuffer, then decoded: the
    // decoder's Result, or Refused (errorString() says why).
    int decode(const Entry &entry, RfbInputBuffer &buffer, const RfbRect &rect);
    // Why the last rectangle was refused.
    QString errorString() const { return mErrorString; }

private:
    RfbFrameBuffer *mFrameBuffer;
    std::vector<Entry> mEntries;
    QString mErrorString;
};

} // namespace SkvViewer
