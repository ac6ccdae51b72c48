#include "ui/view/ViewScaler.h"

#include "ui/view/ViewBands.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace SkvViewer {

namespace {

// Shown rows [top, bottom] of the image scaled to target's size, whole rows:
// the smoothing works each row from its left end, so a pixel comes out the
// same whichever rows are scaled together. target is painted through a
// wrapper of its own, so threads can share it, each with its own rows.
void scaleRows(const QImage &image, uchar *bits, const QSize &size, qsizetype stride, int top, int bottom)
{
    QImage rows(bits, size.width(), size.height(), stride, QImage::Format_RGB32);
    QPainter painter(&rows);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setClipRect(QRect(0, top, size.width(), bottom - top + 1));
    painter.drawImage(QRect(QPoint(0, 0), size), image);
}

// Scales row spans of target, many rows in bands on a few threads.
void scaleSpans(const QImage &image, QImage &target, const std::vector<std::pair<int, int>> &spans,
                QThreadPool *pool)
{
    uchar *bits = target.bits();
    const QSize size = target.size();
    const qsizetype stride = target.bytesPerLine();
    qint64 rowCount = 0;
    for (const auto &span : spans)
        rowCount += span.second - span.first + 1;
    const int count = pool ? ViewBands::bandCount(rowCount * size.width()) : 1;
    if (count <= 1) {
        for (const auto &span : spans)
            scaleRows(image, bits, size, stride, span.first, span.second);
        return;
    }
    const int bandRows = int(std::max<qint64>(1, (rowCount + count - 1) / count));
    std::vector<std::pair<int, int>> bands;
    for (const auto &span : spans) {
        for (int top = span.first; top <= span.second; top += bandRows)
            bands.emplace_back(top, std::min(span.second, top + bandRows - 1));
    }
    ViewBands::run(*pool, int(bands.size()), [&](int i) {
        scaleRows(image, bits, size, stride, bands[size_t(i)].first, bands[size_t(i)].second);
    });
}

// The shown rows that read the image region, as spans, top to bottom.
std::vector<std::pair<int, int>> shownRows(const QRegion &imageRegion, const ViewScaler::Axis &rows)
{
    std::vector<std::pair<int, int>> spans;
    for (const QRect &r : imageRegion) {
        int top, bottom;
        rows.shownSpan(r.top(), r.bottom(), top, bottom);
        if (top <= bottom)
            spans.emplace_back(top, bottom);
    }
    std::sort(spans.begin(), spans.end());
    std::vector<std::pair<int, int>> merged;
    for (const auto &span : spans) {
        if (!merged.empty() && span.first <= merged.back().second + 1)
            merged.back().second = std::max(merged.back().second, span.second);
        else
            merged.push_back(span);
    }
    return merged;
}

} // namespace

ViewScaler::Axis ViewScaler::Axis::build(int imageLength, int shownLength)
{
    Axis axis;
    axis.imageLength = imageLength;
    if (imageLength <= 0 || shownLength <= 0)
        return axis;
    axis.first.resize(size_t(shownLength));
    axis.last.resize(size_t(shownLength));
    for (int i = 0; i < shownLength; ++i) {
        // The centre of shown pixel i in image pixels, from the centre of
        // image pixel 0; its two neighbours, and one more on each side for
        // the rounding of the smoothing.
        const double centre = (i + 0.5) * imageLength / shownLength - 0.5;
        const int below = int(std::floor(centre));
        axis.first[size_t(i)] = std::clamp(below - 1, 0, imageLength - 1);
        axis.last[size_t(i)] = std::clamp(below + 2, 0, imageLength - 1);
    }
    return axis;
}

void ViewScaler::Axis::shownSpan(int lo, int hi, int &from, int &to) const
{
    // Both ends only grow along the axis.
    from = int(std::lower_bound(last.begin(), last.end(), lo) - last.begin());
    to = int(std::upper_bound(first.begin(), first.end(), hi) - first.begin()) - 1;
}

ViewScaler::ViewScaler()
{
    ViewBands::configure(mPool);
}

ViewScaler::~ViewScaler() = default;

QRegion ViewScaler::shownRegion(const QRegion &imageRegion, const QSize &imageSize, const QSize &size)
{
    if (imageSize.isEmpty() || size.isEmpty())
        return QRegion();
    const Axis columns = Axis::build(imageSize.width(), size.width());
    const Axis rows = Axis::build(imageSize.height(), size.height());
    QVector<QRect> rects;
    for (const QRect &r : imageRegion.intersected(QRect(QPoint(0, 0), imageSize))) {
        int left, right, top, bottom;
        columns.shownSpan(r.left(), r.right(), left, right);
        rows.shownSpan(r.top(), r.bottom(), top, bottom);
        if (left <= right && top <= bottom)
            rects.append(QRect(QPoint(left, top), QPoint(right, bottom)));
    }
    QRegion region;
    for (const QRect &r : rects)
        region += r;
    return region;
}

void ViewScaler::scale(const QImage &image, const QSize &size, int top, int bottom, QImage &target)
{
    if (image.isNull() || size.isEmpty() || target.size() != size)
        return;
    scaleSpans(image, target, {{std::max(0, top), std::min(bottom, size.height() - 1)}}, nullptr);
}

const QImage &ViewScaler::scaled(const QImage &image, const QSize &size)
{
    if (image.isNull() || size.isEmpty()) {
        clear();
        return mScaled;
    }
    std::vector<std::pair<int, int>> spans;
    if (mScaled.size() != size || mImageSize != image.size()) {
        mScaled = QImage(size, QImage::Format_RGB32);
        if (mScaled.isNull()) {
            qWarning("Scaled view image of %dx%d could not be allocated", size.width(), size.height());
            clear();
            return mScaled;
        }
        mImageSize = image.size();
        mRows = Axis::build(image.height(), size.height());
        spans = {{0, size.height() - 1}};
    } else if (!mStale.isEmpty()) {
        spans = shownRows(mStale.intersected(QRect(QPoint(0, 0), mImageSize)), mRows);
    }
    mStale = QRegion();
    for (const auto &span : spans)
        mScaledPixels += quint64(span.second - span.first + 1) * quint64(size.width());
    if (!spans.empty())
        scaleSpans(image, mScaled, spans, &mPool);
    return mScaled;
}

void ViewScaler::clear()
{
    mScaled = QImage();
    mImageSize = QSize();
    mStale = QRegion();
    mRows = Axis();
}

} // namespace SkvViewer
