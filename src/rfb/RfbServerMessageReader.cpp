/*
 * Hands each server message to the handler registered for its type byte, and keeps that type
 * across calls while the handler waits, so a message that arrives in pieces goes back to the same
 * handler. The handler's outcome sets the reader's state: Consumed takes the bytes and ends the
 * message, while Failed and Unknown end it and report through the failure callback.
 */
#include "rfb/RfbServerMessageReader.h"

#include "rfb/RfbEncoding.h"
#include "rfb/RfbInputBuffer.h"
#include "rfb/RfbMessages.h"

#include <QDebug>

namespace SkvViewer {

RfbServerMessageReader::RfbServerMessageReader(FailureHandler fail)
    : mFail(std::move(fail))
{
}

void RfbServerMessageReader::setHandler(quint8 type, Handler handler)
{
    mHandlers[type] = std::move(handler);
}

void RfbServerMessageReader::reset()
{
    mInside = false;
    mType = 0;
}

bool RfbServerMessageReader::handleNext(RfbInputBuffer &input)
{
    // The type is read only at the start of a message; while one is in progress the stored type
    // picks the handler again.
    if (!mInside) {
        if (input.isEmpty())
            return false;
        mType = input.data()[0];
        // Updates are far too many to log each.
        if (mType != RfbServerMessage::FramebufferUpdate)
            qDebug("Message type: %s (%d)", RfbMessages::serverMessageName(mType), int(mType));
    }
    const Handler &handler = mHandlers[mType];
    if (!handler) {
        failUnknown();
        return false;
    }
    const RfbMessageOutcome outcome = handler(input);
    switch (outcome.kind) {
    case RfbMessageOutcome::Wait:
        // No bytes are consumed, so the handler sees its message from the first byte again on the
        // next call.
        mInside = true;
        return false;
    case RfbMessageOutcome::Consumed:
        mInside = false;
        input.consume(outcome.length);
        return true;
    case RfbMessageOutcome::Failed:
        mInside = false;
        mFail(outcome.failure);
        return false;
    case RfbMessageOutcome::Unknown:
        failUnknown();
        return false;
    }
    return false;
}

void RfbServerMessageReader::failUnknown()
{
    mInside = false;
    // Its length is unknown, so nothing after it can be read.
    mFail(QStringLiteral("Invalid message type: %1 (%2)")
              .arg(QLatin1String(RfbMessages::serverMessageName(mType)))
              .arg(mType));
}

} // namespace SkvViewer
