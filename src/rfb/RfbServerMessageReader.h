#pragma once

#include <QString>

#include <array>
#include <functional>

namespace SkvViewer {

class RfbInputBuffer;

// What a handler made of the message at the front of the input.
struct RfbMessageOutcome
{
    enum Kind {
        Wait,     // more bytes (or decoding) needed; the message stays the current one
        Consumed, // the message is done: `length` bytes are taken from the input
        Failed,   // the stream cannot go on: `failure` says why
        Unknown,  // not a message of the dialect in use: its length is unknown
    };
    Kind kind = Wait;
    int length = 0;
    QString failure;

    static RfbMessageOutcome wait() { return {}; }
    static RfbMessageOutcome consumed(int length) { return { Consumed, length, {} }; }
    static RfbMessageOutcome failed(const QString &why) { return { Failed, 0, why }; }
    static RfbMessageOutcome unknown() { return { Unknown, 0, {} }; }
};

// The server messages of a stream after the handshake: the type byte at the
// front of the input picks the handler from one table, and the reader keeps
// to that message until its handler is done with it. A handler that waits
// is called again, from the start of its message, when more bytes came. A
// new message is a handler and one call of setHandler; the reader knows no
// message but by its type.
class RfbServerMessageReader
{
public:
    using Handler = std::function<RfbMessageOutcome(RfbInputBuffer &input)>;
    // Reports a message that ends the stream (the text is logged by the callee).
    using FailureHandler = std::function<void(const QString &why)>;

    explicit RfbServerMessageReader(FailureHandler fail);

    void setHandler(quint8 type, Handler handler);

    // Handles the message at the front of the input (or the one in progress);
    // true when it was done with, so that the next one may follow.
    bool handleNext(RfbInputBuffer &input);
    // A message is in progress: its handler waits for bytes or decoding.
    bool insideMessage() const { return mInside; }
    // Back to the start of a message (a new stream, or one that failed).
    void reset();

private:
    void failUnknown();

    FailureHandler mFail;
    std::array<Handler, 256> mHandlers;
    bool mInside = false;
    quint8 mType = 0;
};

} // namespace SkvViewer
