#pragma once

#include "rfb/RfbPixelFormat.h"
#include "rfb/RfbRect.h"

#include <QObject>
#include <QString>

#include <memory>

class RfbFrameBuffer;

namespace SkvViewer {

class RfbInputBuffer;

// A rectangle decoder for one encoding. The engine calls decode() with the
// input buffer positioned at the rectangle's 12-byte header; the decoder
// reads the payload in place and writes into the framebuffer; the caller
// holds the framebuffer's lock while a reader may run (RfbFrameBuffer) and
// marks the rectangle dirty afterwards.
class DecoderInterface : public QObject
{
    Q_OBJECT
public:
    enum Result {
        Done = 0,     // decoded; header and payload consumed from the buffer
        NeedMore = 1, // the rectangle is incomplete; nothing consumed
        Refused = 2   // malformed; see errorString(); nothing consumed
    };

    explicit DecoderInterface(QObject *parent = nullptr);
    ~DecoderInterface() override;

    // Takes the framebuffer for the following rectangles; false when the
    // framebuffer is not initialised or its format cannot be decoded into.
    virtual bool init(const RfbPixelFormat &format, RfbFrameBuffer *frameBuffer) = 0;

    // One of Result. The pixel memory is looked up for every rectangle, so a
    // re-allocation (or a failed one) never leaves a decoder with a stale pointer.
    virtual int decode(RfbInputBuffer &buffer, const RfbRect &rect) = 0;

    // Copies the rectangle from this decoder's framebuffer to the same place of target.
    virtual bool copyRectTo(const RfbRect &rect, RfbFrameBuffer *target) = 0;

    // Why the last rectangle was refused.
    QString errorString() const { return mErrorString; }
    // After NeedMore: the bytes the rectangle takes at least, header included;
    // calling decode() again with fewer cannot finish it.
    qint64 neededBytes() const { return mNeededBytes; }

    // The decoder for an encoding (7 Tight, 1 CopyRect), or null.
    static std::shared_ptr<DecoderInterface> create(qint32 encoding);

signals:
    void updateNotify();

protected:
    void setErrorString(const QString &text) { mErrorString = text; }
    void setNeededBytes(qint64 bytes) { mNeededBytes = bytes; }

    // The framebuffer that init() took, and whether it was initialised then.
    RfbFrameBuffer *mFrameBuffer = nullptr;
    bool mInitialized = false;

private:
    QString mErrorString;
    qint64 mNeededBytes = 0;
};

} // namespace SkvViewer
