#include "IpcFrameSplitter.h"

namespace remote::ipc {

QList<QByteArray> IpcFrameSplitter::feed(const QByteArray &bytes, bool *overflow)
{
    QList<QByteArray> messages;
    if (overflow)
        *overflow = false;
    const int size = bytes.size();
    for (int start = 0; start < size;) {
        const int nul = bytes.indexOf('\0', start);
        const int end = nul < 0 ? size : nul;
        // The cap is on the message, the bytes that waited included, so
        // that where the reads fall makes no difference.
        if (qint64(mPending.size()) + (end - start) > mMaxMessageBytes) {
            mPending.clear();
            if (overflow)
                *overflow = true;
            return messages;
        }
        if (nul < 0) {
            mPending.append(bytes.constData() + start, end - start);
            break;
        }
        if (mPending.isEmpty()) {
            messages.append(bytes.mid(start, end - start));
        } else {
            mPending.append(bytes.constData() + start, end - start);
            messages.append(mPending);
            mPending.clear();
        }
        start = nul + 1;
    }
    return messages;
}

} // namespace remote::ipc
