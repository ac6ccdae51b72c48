#pragma once

#include "rfb/RfbDecoderTable.h"
#include "rfb/RfbInputBuffer.h"

#include <QString>

class RfbFrameBuffer;

// Drives the decoders over a stream of rectangles (12-byte headers with
// their payloads, no update headers) the way the engine does: bytes arrive
// in any pieces, complete rectangles are decoded in place through the
// decoders' owner (which checks them against the framebuffer), an incomplete
// one waits. A DesktopSize rectangle re-allocates the framebuffer.
class RectStreamPlayer
{
public:
    explicit RectStreamPlayer(RfbFrameBuffer *frameBuffer);

    // False once a rectangle has been refused (the stream cannot go on).
    bool feed(const char *data, int size);
    bool feed(const QByteArray &bytes) { return feed(bytes.constData(), bytes.size()); }

    // DesktopSize rectangles above this side are refused (keeps fuzzing in memory).
    void setMaxDesktopSide(int side) { mMaxDesktopSide = side; }

    bool failed() const { return mFailed; }
    QString error() const { return mError; }
    int rectsDone() const { return mRectsDone; }
    int pending() const { return mBuffer.size(); }
    // The decoders, as the engine holds them.
    SkvViewer::RfbDecoderTable &decoders() { return mDecoders; }

private:
    void run();
    void fail(const QString &error);

    RfbFrameBuffer *mFrameBuffer;
    SkvViewer::RfbInputBuffer mBuffer;
    SkvViewer::RfbDecoderTable mDecoders;
    bool mFailed = false;
    QString mError;
    int mRectsDone = 0;
    int mMaxDesktopSide = 16384;
};
