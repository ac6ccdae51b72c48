#pragma once

#include <QByteArray>
#include <QList>

namespace remote::ipc {

// Splits a byte stream into NUL-terminated messages. Bytes after the last NUL
// wait for the rest of their message; the wait is capped so that a peer that
// never sends a terminator cannot grow memory without bound.
class IpcFrameSplitter
{
public:
    static constexpr int kMaxPendingBytes = 16 * 1024 * 1024;

    // Appends the bytes and returns the complete messages they finish, each
    // without its terminator. Sets overflow when the unfinished message
    // passes the cap; the pending bytes are then dropped.
    QList<QByteArray> feed(const QByteArray &bytes, bool *overflow = nullptr);

    void clear() { mPending.clear(); }
    int pendingSize() const { return mPending.size(); }

private:
    QByteArray mPending;
};

} // namespace remote::ipc
