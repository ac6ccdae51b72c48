#pragma once

#include "rfb/RfbEncoding.h"
#include "rfb/RfbPixelFormat.h"

#include <QByteArray>
#include <QVector>

#include <zlib.h>

// Writes Tight rectangles the way a server does: real deflate streams that
// persist across rectangles (flushed with Z_SYNC_FLUSH), real JPEG data.
// Colours are given as 0x00RRGGBB and sent in the builder's pixel format.
class TightStreamBuilder
{
public:
    explicit TightStreamBuilder(const RfbPixelFormat &format = defaultPixelFormat);
    ~TightStreamBuilder();
    TightStreamBuilder(const TightStreamBuilder &) = delete;
    TightStreamBuilder &operator=(const TightStreamBuilder &) = delete;

    const RfbPixelFormat &format() const { return mFormat; }

    // Pixels (0x00RRGGBB) that deflate cannot shrink, the same for a seed.
    static QVector<quint32> noise(int w, int h, quint32 seed);

    // Complete rectangles: 12-byte header (encoding 7) and payload.
    // resetMask goes into the control byte's low bits; the builder resets
    // its own deflate streams to match.
    QByteArray fill(int x, int y, int w, int h, quint32 rgb, int resetMask = 0);
    // Copy filter without the filter-id byte (explicitFilter adds filter id 0).
    QByteArray copy(int x, int y, int w, int h, const QVector<quint32> &rgb, int stream = 0, int resetMask = 0,
                    bool explicitFilter = false);
    // indices: one byte per pixel, each below palette.size().
    QByteArray palette(int x, int y, int w, int h, const QVector<quint32> &paletteRgb, const QByteArray &indices,
                       int stream = 1, int resetMask = 0);
    QByteArray gradient(int x, int y, int w, int h, const QVector<quint32> &rgb, int stream = 2, int resetMask = 0);
    QByteArray jpeg(int x, int y, int w, int h, const QVector<quint32> &rgb, int quality = 80, int resetMask = 0);

    // Pieces, for hand-made and malformed rectangles.
    static QByteArray header(int x, int y, int w, int h, qint32 encoding = SkvViewer::RfbEncoding::Tight);
    static QByteArray compactLength(int length);
    // Deflates raw on the builder's stream with a sync flush.
    QByteArray deflateBlock(int stream, const QByteArray &raw);
    void resetStream(int stream);
    // A block too short to compress is sent as it is; otherwise compact length + data.
    QByteArray block(int stream, const QByteArray &raw);
    // Wire bytes of one pixel (3 bytes for three-byte pixel formats).
    QByteArray pixelBytes(quint32 rgb) const;
    int wirePixelSize() const;
    // The framebuffer value the decoder should write for rgb.
    quint32 framebufferPixel(quint32 rgb) const;
    // Palette index data as sent: 1 bit per pixel for 2 colours or fewer.
    static QByteArray packIndices(int w, int h, const QByteArray &indices, int colourCount);
    // Gradient residuals of an image (lossless), as sent before compression.
    QByteArray gradientResiduals(int w, int h, const QVector<quint32> &rgb) const;
    // How a JPEG's scans are laid out: Tight uses one interleaved baseline
    // scan; the others are what a hostile server might send instead.
    enum class JpegScans { Baseline, Progressive, ComponentPerScan };
    // Chroma at half resolution both ways (libjpeg's default), at half
    // resolution across only, at full resolution (as Tight servers send it
    // at their higher qualities), or none: a greyscale image.
    enum class JpegChroma { Half, HalfAcross, Full, None };
    // A JPEG of the image.
    static QByteArray encodeJpeg(int w, int h, const QVector<quint32> &rgb, int quality,
                                 JpegScans scans = JpegScans::Baseline, JpegChroma chroma = JpegChroma::Half);
    // A baseline JPEG with full-resolution chroma of samples given as
    // 0x00YYBBRR (Y, Cb, Cr), which need not be colours RGB can reach.
    static QByteArray encodeYccJpeg(int w, int h, const QVector<quint32> &ycc, int quality);

private:
    static QByteArray encode(int w, int h, const QVector<quint32> &pixels, bool ycc, int quality, JpegScans scans,
                             JpegChroma chroma);
    void applyResets(int resetMask);
    // A pixel value of the format as the server sends it.
    QByteArray serverPixel(quint32 value) const;

    RfbPixelFormat mFormat;
    z_stream mStreams[4];
    bool mActive[4] = {};
};
