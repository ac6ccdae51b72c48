#include "rfb/RfbInputBuffer.h"

namespace SkvViewer {

namespace {
// Below this the consumed prefix is cheap to keep around.
constexpr int kCompactThreshold = 64 * 1024;
}

void RfbInputBuffer::append(const QByteArray &bytes)
{
    append(bytes.constData(), bytes.size());
}

void RfbInputBuffer::append(const char *bytes, int size)
{
    if (size <= 0)
        return;
    compact();
    mBytes.append(bytes, size);
}

void RfbInputBuffer::consume(int n)
{
    if (n <= 0)
        return;
    if (n >= size()) {
        clear();
        return;
    }
    mOffset += n;
}

void RfbInputBuffer::clear()
{
    mBytes.clear();
    mOffset = 0;
}

void RfbInputBuffer::compact()
{
    if (mOffset == 0)
        return;
    if (mOffset == mBytes.size()) {
        mBytes.resize(0); // keeps the capacity
        mOffset = 0;
    } else if (mOffset >= kCompactThreshold && mOffset >= size()) {
        // Moves at most as many bytes as were consumed since the last move.
        mBytes.remove(0, mOffset);
        mOffset = 0;
    }
}

} // namespace SkvViewer
