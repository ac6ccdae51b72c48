#include "IpcFrameSplitter.h"

namespace remote::ipc {

QList<QByteArray> IpcFrameSplitter::feed(const QByteArray &bytes, bool *overflow)
{
    QList<QByteArray> messages;
    if (overflow)
        *overflow = false;
    int start = 0;
    for (int nul = bytes.indexOf('\0'); nul >= 0; nul = bytes.indexOf('\0', start)) {
        if (mPending.isEmpty()) {
            messages.append(bytes.mid(start, nul - start));
        } else {
            mPending.append(bytes.constData() + start, nul - start);
            messages.append(mPending);
            mPending.clear();
        }
        start = nul + 1;
    }
    if (start < bytes.size()) {
        if (mPending.size() + (bytes.size() - start) > kMaxPendingBytes) {
            mPending.clear();
            if (overflow)
                *overflow = true;
        } else {
            mPending.append(bytes.constData() + start, bytes.size() - start);
        }
    }
    return messages;
}

} // namespace remote::ipc
