#pragma once

#include <QByteArray>

namespace SkvViewer {

// The engine's receive buffer. Consuming bytes moves a read offset instead of
// erasing them from the front; the consumed prefix is dropped only now and
// then, so handling many small rectangles stays linear in the bytes received.
class RfbInputBuffer
{
public:
    void append(const QByteArray &bytes);
    void append(const char *bytes, int size);

    // Unread bytes.
    int size() const { return mBytes.size() - mOffset; }
    bool isEmpty() const { return size() == 0; }
    const uchar *data() const { return reinterpret_cast<const uchar *>(mBytes.constData()) + mOffset; }

    // Removes the first n unread bytes (all of them when n is not smaller than size()).
    void consume(int n);
    void clear();

    // A copy of the unread bytes (for logging and tests).
    QByteArray toByteArray() const { return mBytes.mid(mOffset); }

private:
    void compact();

    QByteArray mBytes;
    int mOffset = 0;
};

} // namespace SkvViewer
