#pragma once

#include "rfb/RfbMessages.h"

namespace SkvViewer {

// Where the parts of one Tight rectangle's payload lie, found without
// decoding anything: its kind and its length, so that a payload can be cut
// from the stream before it is decoded (and handed to another thread), and a
// recording can be walked rectangle by rectangle. It refuses what the
// decoder refuses on the same bytes (a bad control byte or filter id).
struct TightRectLayout
{
    enum class Kind { Fill, Jpeg, Basic };

    Kind kind = Kind::Fill;
    int control = 0;       // the compression-control byte
    int streamIndex = -1;  // Basic: the zlib stream it inflates with
    int filter = 0;        // Basic: 0 copy, 1 palette, 2 gradient
    int colourCount = 0;   // Basic with the palette filter: 1 to 256
    qint64 rawLength = 0;  // Basic: the block's bytes after inflating
    bool compressed = false; // Basic: the block is inflated (raw length 12 or more)
    int dataOffset = 0;    // where the block (Jpeg, Basic) or the fill pixel starts in the payload
    qint64 dataLength = 0; // the block's bytes as sent (the fill pixel's for Fill)

    int resetMask() const { return control & 0x0F; }

    // Reads the payload that follows the 12-byte header of a width x height
    // rectangle whose pixels travel as pixelBytes bytes (3 for three-byte
    // pixels). Ok: length is the payload's size. NeedMore: length is the size
    // known so far to be needed. Invalid: error says why.
    static RfbParseResult measure(const uchar *payload, qint64 available, int width, int height, int pixelBytes,
                                  TightRectLayout *layout);
};

} // namespace SkvViewer
