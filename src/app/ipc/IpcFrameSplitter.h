#pragma once

#include <QByteArray>
#include <QList>

namespace remote::ipc {

// Splits a byte stream into NUL-terminated messages of at most
// kMaxMessageBytes each (the terminator not counted), however the stream is
// cut into reads. Bytes after the last NUL wait for the rest of their
// message, never more than the cap.
class IpcFrameSplitter
{
public:
    static constexpr int kMaxMessageBytes = 16 * 1024 * 1024;

    explicit IpcFrameSplitter(int maxMessageBytes = kMaxMessageBytes)
        : mMaxMessageBytes(maxMessageBytes)
    {
    }

    // Appends the bytes and returns the complete messages they finish, each
    // without its terminator. A message that passes the cap sets overflow:
    // the messages before it are returned, it and the rest of these bytes
    // are dropped, and the splitter is empty again (the link is to close:
    // what follows cannot be told apart from the rest of that message).
    QList<QByteArray> feed(const QByteArray &bytes, bool *overflow = nullptr);

    void clear() { mPending.clear(); }
    int pendingSize() const { return mPending.size(); }
    int maxMessageBytes() const { return mMaxMessageBytes; }

private:
    QByteArray mPending;
    int mMaxMessageBytes;
};

} // namespace remote::ipc
