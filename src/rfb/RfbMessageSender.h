#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace SkvViewer {

class RfbTransport;

// The engine's outgoing messages: each whole to the transport, or, above
// kMaxPieceSize, in pieces of that size. A refused send, now or reported
// later by the transport, goes to the failure handler.
class RfbMessageSender
{
public:
    static constexpr int kMaxPieceSize = 16384;
    using FailureHandler = std::function<void(const QString &text)>;

    explicit RfbMessageSender(FailureHandler fail);
    ~RfbMessageSender();
    RfbMessageSender(const RfbMessageSender &) = delete;
    RfbMessageSender &operator=(const RfbMessageSender &) = delete;

    // Not owned; null sends nothing (with a warning). `laterFailure` takes
    // the transport's reports of sends refused after the call; it must
    // guard against an owner that is gone, since the transport may outlive it.
    void setTransport(RfbTransport *transport, FailureHandler laterFailure);
    // Lets a transport that was told there is no room read again.
    void resumeReceiving();

    void send(const QByteArray &bytes);

private:
    FailureHandler mFail;
    RfbTransport *mTransport = nullptr;
};

} // namespace SkvViewer
