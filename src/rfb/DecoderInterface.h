#pragma once

#include "rfb/RfbAsideDecoder.h"
#include "rfb/RfbMessages.h"
#include "rfb/RfbPixelFormat.h"
#include "rfb/RfbRect.h"

#include <QString>

#include <memory>

class RfbFrameBuffer;

namespace SkvViewer {

class RfbInputBuffer;

// A rectangle decoder for one encoding, made and owned by RfbDecoderTable
// from its row of RfbEncodingTable. The engine calls decode() with the input
// buffer positioned at the rectangle's 12-byte header; the decoder reads the
// payload in place and writes into the framebuffer. The owner has checked the
// rectangle against the framebuffer before (RfbDecoderTable::decode), holds
// the framebuffer's lock while a reader may run (RfbFrameBuffer), marks the
// rectangle dirty afterwards and releases the framebuffer when it drops its
// decoders. Pixels in the server's data are read with
// RfbPixelFormat::readServerPixel.
//
// Beside decoding, a decoder tells the engine's scheduling what it needs to
// know of a rectangle from its payload (the bytes after the header), so that
// the engine, the decode manager and the recordings' replay name no
// encoding: how long it is (measure, which every decoder answers), which
// area it reads besides the one it writes (the areas it conflicts with), and
// whether it may be decoded aside, on a worker. A decoder that overrides none
// of the last two is decoded in order, on the protocol thread.
class DecoderInterface
{
public:
    enum Result {
        Done = 0,     // decoded; header and payload consumed from the buffer
        NeedMore = 1, // the rectangle is incomplete; nothing consumed
        Refused = 2   // malformed; see errorString(); nothing consumed
    };

    DecoderInterface() = default;
    virtual ~DecoderInterface();
    DecoderInterface(const DecoderInterface &) = delete;
    DecoderInterface &operator=(const DecoderInterface &) = delete;

    // Takes the framebuffer for the following rectangles (again after each
    // re-allocation); false when it is not initialised or its format cannot
    // be decoded into. This one takes any initialised framebuffer.
    virtual bool init(const RfbPixelFormat &format, RfbFrameBuffer *frameBuffer);

    // One of Result. The pixel memory is looked up for every rectangle, so a
    // re-allocation (or a failed one) never leaves a decoder with a stale pointer.
    virtual int decode(RfbInputBuffer &buffer, const RfbRect &rect) = 0;

    // The part of the last rectangle decoded (Done) whose pixels may have
    // changed, which the owner marks dirty; this one answers the whole rectangle.
    virtual RfbRect changedArea(const RfbRect &rect) const { return rect; }

    // Why the last rectangle was refused.
    QString errorString() const { return mErrorString; }
    // After NeedMore: the bytes the rectangle takes at least, header included;
    // calling decode() again with fewer cannot finish it.
    qint64 neededBytes() const { return mNeededBytes; }

    // How a rectangle goes to a worker: its payload's length (NeedMore: the
    // least known so far) and the block a worker decodes, as offsets into
    // the payload. `streamState` is the decoder's own: what prepareAside
    // does on this thread, in stream order, before the block leaves.
    struct AsidePlan
    {
        enum Kind { InOrder, NeedMore, Aside };
        Kind kind = InOrder;
        qint64 length = 0;
        qint64 blockOffset = 0;
        qint64 blockLength = 0;
        int streamState = 0;
    };

    // The payload's length, read from the `available` bytes at `payload`
    // without decoding: Ok with the bytes decode() consumes after the
    // header, NeedMore (decode() would wait too) with the least length known,
    // or Invalid for a rectangle that decode() refuses; `rect` as the server
    // sent it, one that the owner accepts (RfbDecoderTable::accepts). Only
    // after init() took a framebuffer: a length may follow the pixel format.
    // The engine measures the rest of an update to ask for the next one
    // early, and a recording is cut into updates with it.
    virtual RfbParseResult measure(const uchar *payload, qint64 available, const RfbRect &rect) = 0;
    // The area the rectangle reads besides the one it writes (empty: none);
    // NeedMore while its payload does not tell yet.
    virtual RfbParseResult readArea(const uchar *payload, qint64 available, const RfbRect &rect, RfbRect *area);
    // Whether the rectangle may be decoded on a worker (InOrder: here).
    virtual AsidePlan planAside(const uchar *payload, qint64 available, const RfbRect &rect);
    // Runs the plan's part that belongs to the stream, just before the block
    // goes to a worker; false (with errorString()) refuses the rectangle.
    virtual bool prepareAside(const AsidePlan &plan);
    // Makes the workers' decoders of planned blocks; null for a decoder that plans none.
    virtual RfbAsideDecoder::Factory asideDecoderFactory() const;
    // Whether a rectangle has work worth running beside a worker's (a
    // solid fill, for one, has not); `available` is at least 1.
    virtual bool hasWorkOfItsOwn(const uchar *payload, qint64 available, const RfbRect &rect);

protected:
    void setErrorString(const QString &text) { mErrorString = text; }
    void setNeededBytes(qint64 bytes) { mNeededBytes = bytes; }

    // The framebuffer that init() took.
    RfbFrameBuffer *mFrameBuffer = nullptr;

private:
    QString mErrorString;
    qint64 mNeededBytes = 0;
};

} // namespace SkvViewer
