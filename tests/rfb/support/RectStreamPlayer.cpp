/*
 * Replays a stream of rectangles into the decoder table the way the engine does. feed appends
 * bytes to one input buffer, and run decodes whole rectangles until one is incomplete or refused.
 * fail latches the first error, so later feeding is ignored. Encodings the table lacks go to
 * PseudoDecoder, whose DesktopSize callback reallocates the framebuffer and reinitialises every
 * decoder for it.
 */
#include "RectStreamPlayer.h"

#include "rfb/PseudoDecoder.h"
#include "rfb/RfbFrameBuffer.h"
#include "rfb/RfbMessages.h"

using namespace SkvViewer;

RectStreamPlayer::RectStreamPlayer(RfbFrameBuffer *frameBuffer)
    : mFrameBuffer(frameBuffer)
    , mDecoders(frameBuffer)
{
    mDecoders.createDecoders();
    // initAll yields a value only on error, so a refused pixel format leaves the player failed
    // from the start, and feed returns false at once.
    if (mDecoders.initAll(frameBuffer->pixelFormat))
        fail(QStringLiteral("decoder init refused"));
}

void RectStreamPlayer::fail(const QString &error)
{
    mFailed = true;
    mError = error;
}

bool RectStreamPlayer::feed(const char *data, int size)
{
    if (mFailed)
        return false;
    mBuffer.append(data, size);
    run();
    return !mFailed;
}

void RectStreamPlayer::run()
{
    while (!mFailed) {
        RfbRectHeader header;
        // The header is only peeked here; the decoder consumes it along with its payload, so on
        // NeedMore the buffer keeps the whole partial rectangle for the next feed.
        if (!RfbMessages::parseRectHeader(mBuffer.data(), mBuffer.size(), header).isOk())
            return;
        int result;
        if (const RfbDecoderTable::Entry *entry = mDecoders.find(header.encoding)) {
            result = mDecoders.decode(*entry, mBuffer, header.rect);
            if (result == DecoderInterface::Refused)
                fail(mDecoders.errorString());
        } else {
            result = PseudoDecoder::handle(mBuffer, header.rect, header.encoding, [this](int w, int h) {
                if (w > mMaxDesktopSide || h > mMaxDesktopSide)
                    fail(QStringLiteral("Desktop size above the test limit"));
                else if (!mFrameBuffer->reinit(w, h, mFrameBuffer->pixelFormat))
                    fail(QStringLiteral("Desktop size update buffer re-allocation has failed."));
                else if (mDecoders.initAll(mFrameBuffer->pixelFormat))
                    fail(QStringLiteral("decoder re-initialization failed"));
            });
            if (result == DecoderInterface::Refused)
                fail(QStringLiteral("Unsupported encoding %1").arg(header.encoding));
        }
        if (result == DecoderInterface::NeedMore)
            return;
        if (result == DecoderInterface::Done)
            ++mRectsDone;
    }
}
