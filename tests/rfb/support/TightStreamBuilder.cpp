/*
 * Builds Tight rectangles byte by byte for the tests. Each public builder applies the requested
 * stream resets, writes the 12-byte header and a control byte, then the pixels in wire form,
 * deflated on one of four persistent zlib streams or encoded as JPEG. The state in mStreams and
 * mActive carries over from call to call, so rectangles made on one stream have to be decoded in
 * the order they were built. A reset bit ends the builder's stream just as it tells the decoder to
 * reset its own. pixelBytes turns 0x00RRGGBB colours into three bytes or into a server pixel.
 */
#include "TightStreamBuilder.h"

#include "rfb/RfbMessages.h"

#include <QRandomGenerator>
#include <QtEndian>

#include <cstdio>
#include <cstring>
#include <stdexcept>

#include <jpeglib.h>

TightStreamBuilder::TightStreamBuilder(const RfbPixelFormat &format)
    : mFormat(format)
{
    // Zeroed so that no stream holds stray pointers; a stream only gets zlib state on first use in
    // deflateBlock, which mActive records.
    std::memset(mStreams, 0, sizeof mStreams);
}

TightStreamBuilder::~TightStreamBuilder()
{
    // Only streams that deflateInit has set up are ended.
    for (int i = 0; i < 4; ++i) {
        if (mActive[i])
            deflateEnd(&mStreams[i]);
    }
}

QVector<quint32> TightStreamBuilder::noise(int w, int h, quint32 seed)
{
    // A seeded generator repeats its sequence, so the same seed gives the same picture on every
    // run; the mask keeps the 24 colour bits.
    QRandomGenerator random(seed);
    QVector<quint32> rgb(w * h);
    for (quint32 &p : rgb)
        p = random.generate() & 0xFFFFFF;
    return rgb;
}

QByteArray TightStreamBuilder::header(int x, int y, int w, int h, qint32 encoding)
{
    return SkvViewer::RfbMessages::rectHeader(quint16(x), quint16(y), quint16(w), quint16(h), encoding);
}

// Tight's compact length puts 7 bits per byte, lowest first, and a set top bit means another byte
// follows; the third byte carries 8 bits. Example: 300 gives 0xAC (0x2C with the flag), then 0x02.
QByteArray TightStreamBuilder::compactLength(int length)
{
    QByteArray out;
    out.append(char(length & 0x7F));
    if (length > 0x7F) {
        out[0] = char(out[0] | 0x80);
        out.append(char((length >> 7) & 0x7F));
        if (length > 0x3FFF) {
            out[1] = char(out[1] | 0x80);
            out.append(char((length >> 14) & 0xFF));
        }
    }
    return out;
}

void TightStreamBuilder::resetStream(int stream)
{
    // Ending the stream and clearing mActive makes the next deflateBlock start with an empty
    // dictionary, as a decoder does after the reset bit.
    if (mActive[stream]) {
        deflateEnd(&mStreams[stream]);
        mActive[stream] = false;
    }
}

void TightStreamBuilder::applyResets(int resetMask)
{
    // Bit i of the mask (i from 0 to 3) names stream i, matching the control byte's low nibble.
    for (int i = 0; i < 4; ++i) {
        if (resetMask & (1 << i))
            resetStream(i);
    }
}

QByteArray TightStreamBuilder::deflateBlock(int stream, const QByteArray &raw)
{
    z_stream &zs = mStreams[stream];
    if (!mActive[stream]) {
        std::memset(&zs, 0, sizeof zs);
        if (deflateInit(&zs, 6) != Z_OK)
            throw std::runtime_error("deflateInit failed");
        mActive[stream] = true;
    }
    // deflateBound plus 64 spare bytes leaves room for the sync-flush marker, so one deflate call
    // takes all the input; if it does not, avail_in stays nonzero and the build throws.
    QByteArray out(int(deflateBound(&zs, uLong(raw.size()))) + 64, '\0');
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(raw.constData()));
    zs.avail_in = uInt(raw.size());
    zs.next_out = reinterpret_cast<Bytef *>(out.data());
    zs.avail_out = uInt(out.size());
    // Z_SYNC_FLUSH ends the output on a byte boundary without finishing the stream, so the decoder
    // can inflate this rectangle completely yet keep the dictionary for the next one on the same
    // stream.
    if (deflate(&zs, Z_SYNC_FLUSH) != Z_OK || zs.avail_in != 0)
        throw std::runtime_error("deflate failed");
    out.resize(out.size() - int(zs.avail_out));
    return out;
}

QByteArray TightStreamBuilder::block(int stream, const QByteArray &raw)
{
    // Data under 12 bytes goes uncompressed and without a length, and the stream is left
    // untouched. Example: a 1x3 copy in three-byte pixels is 9 bytes and sent raw, while a 2x2 one
    // is 12 and deflated.
    if (raw.size() < 12)
        return raw;
    const QByteArray data = deflateBlock(stream, raw);
    return compactLength(data.size()) + data;
}

int TightStreamBuilder::wirePixelSize() const
{
    // Three-byte formats send R, G, B per pixel instead of the bitsPerPixel / 8 bytes of a full
    // pixel.
    return mFormat.isThreeBytePixel() ? 3 : mFormat.bitsPerPixel / 8;
}

quint32 TightStreamBuilder::framebufferPixel(quint32 rgb) const
{
    const quint32 r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    // Scales each 8-bit channel to the format's maximum, rounding to nearest. Example: red 200
    // with redMax 7 gives (1400 + 127) / 255 = 5.
    auto scale = [](quint32 c, int max) { return (c * quint32(max) + 127) / 255; };
    return (scale(r, mFormat.redMax) << mFormat.redShift) | (scale(g, mFormat.greenMax) << mFormat.greenShift)
        | (scale(b, mFormat.blueMax) << mFormat.blueShift);
}

QByteArray TightStreamBuilder::serverPixel(quint32 value) const
{
    // Big-endian, as the viewer's SetPixelFormat asks.
    QByteArray out(mFormat.bitsPerPixel / 8, '\0');
    // A one-byte pixel has no byte order.
    if (out.size() == 1)
        out[0] = char(value);
    else if (out.size() == 2)
        qToBigEndian<quint16>(quint16(value), out.data());
    else
        qToBigEndian<quint32>(value, out.data());
    return out;
}

QByteArray TightStreamBuilder::pixelBytes(quint32 rgb) const
{
    if (mFormat.isThreeBytePixel()) {
        QByteArray out;
        out.append(char((rgb >> 16) & 0xFF));
        out.append(char((rgb >> 8) & 0xFF));
        out.append(char(rgb & 0xFF));
        return out;
    }
    return serverPixel(framebufferPixel(rgb));
}

QByteArray TightStreamBuilder::fill(int x, int y, int w, int h, quint32 rgb, int resetMask)
{
    applyResets(resetMask);
    // Control byte 0x80 marks a fill and is followed by one pixel; no stream is used, but the
    // reset bits still apply.
    return header(x, y, w, h) + char(0x80 | resetMask) + pixelBytes(rgb);
}

QByteArray TightStreamBuilder::copy(int x, int y, int w, int h, const QVector<quint32> &rgb, int stream,
                                    int resetMask, bool explicitFilter)
{
    applyResets(resetMask);
    QByteArray raw;
    raw.reserve(w * h * wirePixelSize());
    for (quint32 p : rgb)
        raw.append(pixelBytes(p));
    QByteArray out = header(x, y, w, h);
    // The stream number sits in bits 4 and 5, 0x40 announces a filter id byte, and the low nibble
    // carries resets; without 0x40 no filter byte is written.
    out.append(char((stream << 4) | (explicitFilter ? 0x40 : 0) | resetMask));
    if (explicitFilter)
        out.append(char(0));
    out.append(block(stream, raw));
    return out;
}

QByteArray TightStreamBuilder::packIndices(int w, int h, const QByteArray &indices, int colourCount)
{
    // Above two colours, each index is one byte, sent as given. Otherwise each pixel takes one
    // bit, most significant first, and every row is padded to whole bytes. Example: with w = 10,
    // rowBytes is 2, and x = 9 sets 0x40 in the row's second byte.
    if (colourCount > 2)
        return indices;
    const int rowBytes = (w + 7) / 8;
    QByteArray out(rowBytes * h, '\0');
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (indices.at(y * w + x))
                out[y * rowBytes + x / 8] = char(out.at(y * rowBytes + x / 8) | (0x80 >> (x % 8)));
        }
    }
    return out;
}

QByteArray TightStreamBuilder::palette(int x, int y, int w, int h, const QVector<quint32> &paletteRgb,
                                       const QByteArray &indices, int stream, int resetMask)
{
    applyResets(resetMask);
    QByteArray out = header(x, y, w, h);
    out.append(char((stream << 4) | 0x40 | resetMask));
    out.append(char(1));
    // The count minus one lets 1 to 256 colours fit in a byte; filter id 1 above marks the
    // palette.
    out.append(char(paletteRgb.size() - 1));
    for (quint32 p : paletteRgb)
        out.append(pixelBytes(p));
    out.append(block(stream, packIndices(w, h, indices, paletteRgb.size())));
    return out;
}

QByteArray TightStreamBuilder::gradientResiduals(int w, int h, const QVector<quint32> &rgb) const
{
    // Channel values in the wire format (8 bits each for three-byte pixels).
    const bool three = mFormat.isThreeBytePixel();
    // Outside three-byte formats, residuals are computed at the format's channel precision, and
    // the & with maxima[c] wraps them modulo max + 1, which holds for maxima of the form 2^n - 1.
    const int maxima[3] = { three ? 255 : mFormat.redMax, three ? 255 : mFormat.greenMax,
                            three ? 255 : mFormat.blueMax };
    const int shifts[3] = { mFormat.redShift, mFormat.greenShift, mFormat.blueShift };
    auto channel = [&](int px, int py, int c) -> int {
        // Neighbours left of column 0 or above row 0 count as 0, so the first pixel's residual is
        // its own value.
        if (px < 0 || py < 0)
            return 0;
        const quint32 v = rgb.at(py * w + px);
        const int byte = int((v >> (16 - 8 * c)) & 0xFF);
        return three ? byte : (byte * maxima[c] + 127) / 255;
    };
    QByteArray out;
    for (int py = 0; py < h; ++py) {
        for (int px = 0; px < w; ++px) {
            int residual[3];
            for (int c = 0; c < 3; ++c) {
                // The prediction is left + above - above-left, clamped to the channel range.
                // Example: 100 + 120 - 90 = 130; an actual 128 gives (128 - 130) & 255 = 254.
                const int prediction
                    = qBound(0, channel(px - 1, py, c) + channel(px, py - 1, c) - channel(px - 1, py - 1, c), maxima[c]);
                residual[c] = (channel(px, py, c) - prediction) & maxima[c];
            }
            if (three) {
                out.append(char(residual[0]));
                out.append(char(residual[1]));
                out.append(char(residual[2]));
            } else {
                // The three residuals are packed at the format's channel shifts and serialised
                // like a pixel value.
                out.append(serverPixel((quint32(residual[0]) << shifts[0]) | (quint32(residual[1]) << shifts[1])
                                       | (quint32(residual[2]) << shifts[2])));
            }
        }
    }
    return out;
}

QByteArray TightStreamBuilder::gradient(int x, int y, int w, int h, const QVector<quint32> &rgb, int stream,
                                        int resetMask)
{
    applyResets(resetMask);
    QByteArray out = header(x, y, w, h);
    out.append(char((stream << 4) | 0x40 | resetMask));
    // Filter id 2 marks the gradient filter; the residuals then go through the usual block rule.
    out.append(char(2));
    out.append(block(stream, gradientResiduals(w, h, rgb)));
    return out;
}

QByteArray TightStreamBuilder::encodeJpeg(int w, int h, const QVector<quint32> &rgb, int quality, JpegScans scans,
                                          JpegChroma chroma)
{
    return encode(w, h, rgb, false, quality, scans, chroma);
}

QByteArray TightStreamBuilder::encodeYccJpeg(int w, int h, const QVector<quint32> &ycc, int quality)
{
    return encode(w, h, ycc, true, quality, JpegScans::Baseline, JpegChroma::Full);
}

QByteArray TightStreamBuilder::encode(int w, int h, const QVector<quint32> &pixels, bool ycc, int quality,
                                      JpegScans scans, JpegChroma chroma)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(w);
    cinfo.image_height = JDIMENSION(h);
    const bool grey = chroma == JpegChroma::None;
    cinfo.input_components = grey ? 1 : 3;
    cinfo.in_color_space = grey ? JCS_GRAYSCALE : (ycc ? JCS_YCbCr : JCS_RGB);
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    // Full sets every sampling factor to 1, HalfAcross gives luma 2x1, and Half keeps libjpeg's
    // defaults.
    if (chroma == JpegChroma::Full) {
        for (int c = 0; c < 3; ++c)
            cinfo.comp_info[c].h_samp_factor = cinfo.comp_info[c].v_samp_factor = 1;
    } else if (chroma == JpegChroma::HalfAcross) {
        cinfo.comp_info[0].h_samp_factor = 2;
        cinfo.comp_info[0].v_samp_factor = 1;
    }
    // Declared outside the branch because cinfo.scan_info points at it until compression ends.
    jpeg_scan_info perComponent[3];
    if (scans == JpegScans::Progressive) {
        jpeg_simple_progression(&cinfo);
    } else if (scans == JpegScans::ComponentPerScan) {
        for (int c = 0; c < 3; ++c)
            perComponent[c] = jpeg_scan_info{1, {c, 0, 0, 0}, 0, 63, 0, 0};
        cinfo.scan_info = perComponent;
        cinfo.num_scans = 3;
    }
    jpeg_start_compress(&cinfo, TRUE);
    // Sized for three samples per pixel; a greyscale row uses only the first w bytes.
    QByteArray row(w * 3, '\0');
    while (int(cinfo.next_scanline) < h) {
        const int py = int(cinfo.next_scanline);
        for (int px = 0; px < w; ++px) {
            const quint32 v = pixels.at(py * w + px);
            if (grey) {
                // Lightness, weighted as the eye weighs the channels.
                row[px] = char((((v >> 16) & 0xFF) * 11 + ((v >> 8) & 0xFF) * 16 + (v & 0xFF) * 5) / 32);
                continue;
            }
            row[3 * px] = char((v >> 16) & 0xFF);
            row[3 * px + 1] = char((v >> 8) & 0xFF);
            row[3 * px + 2] = char(v & 0xFF);
        }
        JSAMPROW rows[1] = { reinterpret_cast<JSAMPROW>(row.data()) };
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    // jpeg_mem_dest allocated the buffer, so it is copied before the compressor is destroyed and
    // freed by the caller afterwards.
    QByteArray out(reinterpret_cast<const char *>(buffer), int(size));
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return out;
}

QByteArray TightStreamBuilder::jpeg(int x, int y, int w, int h, const QVector<quint32> &rgb, int quality,
                                    int resetMask)
{
    applyResets(resetMask);
    const QByteArray data = encodeJpeg(w, h, rgb, quality);
    // Control byte 0x90 marks JPEG, followed by a compact length and the data; no deflate stream
    // is used, but the resets still apply.
    return header(x, y, w, h) + char(0x90 | resetMask) + compactLength(data.size()) + data;
}
