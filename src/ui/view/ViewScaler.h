#pragma once

#include <QImage>
#include <QRegion>
#include <QThreadPool>

#include <vector>

namespace SkvViewer {

// The view's image scaled for a fit mode (smooth, bilinear), kept up to
// date where the image changes, so a paint is a 1:1 copy of the exposed area.
//
// Scaling always works whole rows of the shown picture: the smoothing steps
// along a row from its left end, so a pixel comes out the same whichever
// update or exposure produced it. Many rows are scaled in bands on a few
// threads.
class ViewScaler
{
public:
    // The image positions each shown row or column may read: [first, last],
    // its two neighbours and a position more on each side.
    struct Axis
    {
        std::vector<int> first;
        std::vector<int> last;
        int imageLength = 0;
        static Axis build(int imageLength, int shownLength);
        // The shown span [from, to] that may read image positions [lo, hi]; from > to when none does.
        void shownSpan(int lo, int hi, int &from, int &to) const;
    };

    ViewScaler();
    ~ViewScaler();
    ViewScaler(const ViewScaler &) = delete;
    ViewScaler &operator=(const ViewScaler &) = delete;

    // The shown area (at `size`) whose pixels read any of the image area.
    static QRegion shownRegion(const QRegion &imageRegion, const QSize &imageSize, const QSize &size);
    // Scales shown rows [top, bottom] into `target`, an RGB32 image of
    // `size`, on the calling thread.
    static void scale(const QImage &image, const QSize &size, int top, int bottom, QImage &target);

    // The image scaled to `size`, brought up to date with the image areas
    // reported changed since the last call (everything after a new size).
    const QImage &scaled(const QImage &image, const QSize &size);
    // The image changed in this area (image coordinates).
    void imageChanged(const QRegion &imageRegion) { mStale += imageRegion; }
    // Forgets the scaled image (the next call scales everything).
    void clear();
    bool isEmpty() const { return mScaled.isNull(); }
    // Shown pixels scaled (whole rows), in all.
    quint64 scaledPixels() const { return mScaledPixels; }

private:
    QImage mScaled;
    QSize mImageSize;
    QRegion mStale; // image coordinates
    Axis mRows;
    QThreadPool mPool;
    quint64 mScaledPixels = 0;
};

} // namespace SkvViewer
