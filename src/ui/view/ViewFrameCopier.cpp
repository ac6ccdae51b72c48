#include "ui/view/ViewFrameCopier.h"

#include "rfb/RfbFrameBuffer.h"

#include <QLoggingCategory>
#include <QMutexLocker>

#include <utility>

namespace SkvViewer {

namespace {

// c x 255 / max, rounded down.
inline quint8 scaled(quint32 value, quint32 max)
{
    return quint8(max ? (value & max) * 255u / max : 0u);
}

} // namespace

std::vector<QRgb> ViewFrameCopier::colorTable(const RfbPixelFormat &format)
{
    if (format.bitsPerPixel != 8 && format.bitsPerPixel != 16)
        return {};
    const quint32 rm = quint32(format.redMax), gm = quint32(format.greenMax), bm = quint32(format.blueMax);
    const quint32 entries = 1u << format.bitsPerPixel;
    std::vector<QRgb> table(entries);
    for (quint32 p = 0; p < entries; ++p)
        table[p] = qRgb(scaled(p >> format.redShift, rm), scaled(p >> format.greenShift, gm),
                        scaled(p >> format.blueShift, bm));
    return table;
}

void ViewFrameCopier::clear()
{
    mImages[0] = QImage();
    mImages[1] = QImage();
    mCurrent = 0;
    mOtherLacks = QRegion();
}

bool ViewFrameCopier::prepare(const RfbPixelFormat &format)
{
    if (mPrepared && format == mFormat)
        return false;
    mPrepared = true;
    mFormat = format;
    mTable.clear();
    mRed.clear();
    mGreen.clear();
    mBlue.clear();
    const quint32 rm = quint32(format.redMax), gm = quint32(format.greenMax), bm = quint32(format.blueMax);
    switch (format.bitsPerPixel) {
    case 8:
    case 16:
        // Built once per format, never per tick.
        mConversion = format.bitsPerPixel == 8 ? Conversion::Table8 : Conversion::Table16;
        mTable = colorTable(format);
        break;
    case 32:
        if (format == defaultPixelFormat) {
            mConversion = Conversion::Rgb32; // 0x00RRGGBB is RGB32 but for the padding byte
            break;
        }
        mConversion = Conversion::Channels32;
        for (auto [table, max] : {std::pair{&mRed, rm}, std::pair{&mGreen, gm}, std::pair{&mBlue, bm}}) {
            table->resize(max + 1);
            for (quint32 v = 0; v <= max; ++v)
                (*table)[v] = scaled(v, max);
        }
        break;
    default:
        mConversion = Conversion::None;
        break;
    }
    return true;
}

ViewFrameCopier::Result ViewFrameCopier::refresh(RfbFrameBuffer &frameBuffer)
{
    Result result;
    mLastCopied = 0;
    QMutexLocker locker(&frameBuffer.lock);
    if (!frameBuffer.allocated || !frameBuffer.pixels || frameBuffer.width <= 0 || frameBuffer.height <= 0)
        return result;
    const QVector<QRect> dirty = frameBuffer.takeDirtyRectsLocked();
    const QSize size(frameBuffer.width, frameBuffer.height);
    const QRect whole(QPoint(0, 0), size);
    const bool formatChanged = prepare(frameBuffer.pixelFormat);
    if (mConversion == Conversion::None)
        return result;

    QRegion changed;
    QImage &current = mImages[mCurrent];
    if (current.isNull() || current.size() != size || formatChanged) {
        result.resized = current.size() != size;
        current = QImage(size, QImage::Format_RGB32);
        mImages[1 - mCurrent] = QImage();
        mOtherLacks = QRegion();
        if (current.isNull()) {
            qWarning("View image of %dx%d could not be allocated", size.width(), size.height());
            return result;
        }
        changed = whole;
    } else if (dirty.isEmpty()) {
        return result;
    } else {
        for (const QRect &r : dirty)
            changed += r;
    }

    int target = mCurrent;
    if (!mImages[mCurrent].isDetached()) {
        QImage &other = mImages[1 - mCurrent];
        if (other.isNull() || other.size() != size) {
            other = QImage(size, QImage::Format_RGB32);
            mOtherLacks = whole;
        }
        if (!other.isNull() && other.isDetached())
            target = 1 - mCurrent;
    }
    if (target == mCurrent) {
        copy(frameBuffer, mImages[mCurrent], changed);
        if (!mImages[1 - mCurrent].isNull())
            mOtherLacks += changed;
    } else {
        copy(frameBuffer, mImages[target], changed + mOtherLacks);
        mOtherLacks = changed;
        mCurrent = target;
    }
    mTotalCopied += mLastCopied;
    result.changed = changed;
    return result;
}

void ViewFrameCopier::copy(const RfbFrameBuffer &frameBuffer, QImage &target, const QRegion &region)
{
    uchar *bits = target.bits();
    const qsizetype stride = target.bytesPerLine();
    for (const QRect &r : region) {
        copyRect(frameBuffer, bits, stride, r);
        mLastCopied += quint64(r.width()) * quint64(r.height());
    }
}

void ViewFrameCopier::copyRect(const RfbFrameBuffer &fb, uchar *targetBits, qsizetype targetStride,
                               const QRect &r) const
{
    const qint64 sourceStride = fb.bytesPerLine();
    const int bpp = fb.bytesPerPixel();
    const int w = r.width();
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const uchar *source = fb.pixels + qint64(y) * sourceStride + qint64(r.left()) * bpp;
        QRgb *out = reinterpret_cast<QRgb *>(targetBits + qint64(y) * targetStride) + r.left();
        switch (mConversion) {
        case Conversion::Rgb32: {
            // The padding byte may be 0 or 0xFF; RGB32 wants 0xFF.
            const quint32 *in = reinterpret_cast<const quint32 *>(source);
            for (int x = 0; x < w; ++x)
                out[x] = in[x] | 0xFF000000u;
            break;
        }
        case Conversion::Table8: {
            const QRgb *table = mTable.data();
            for (int x = 0; x < w; ++x)
                out[x] = table[source[x]];
            break;
        }
        case Conversion::Table16: {
            const QRgb *table = mTable.data();
            const quint16 *in = reinterpret_cast<const quint16 *>(source);
            for (int x = 0; x < w; ++x)
                out[x] = table[in[x]];
            break;
        }
        case Conversion::Channels32: {
            const quint32 *in = reinterpret_cast<const quint32 *>(source);
            const quint32 rm = quint32(mFormat.redMax), gm = quint32(mFormat.greenMax), bm = quint32(mFormat.blueMax);
            for (int x = 0; x < w; ++x) {
                const quint32 p = in[x];
                out[x] = qRgb(mRed[(p >> mFormat.redShift) & rm], mGreen[(p >> mFormat.greenShift) & gm],
                              mBlue[(p >> mFormat.blueShift) & bm]);
            }
            break;
        }
        case Conversion::None:
            return;
        }
    }
}

} // namespace SkvViewer
