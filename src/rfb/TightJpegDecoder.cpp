#include "rfb/TightJpegDecoder.h"

#include "rfb/RfbDecodeLog.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

#include <jpeglib.h>

// Plain data only: the decoding function that calls setjmp holds nothing with
// a destructor, so libjpeg's error exit can jump back to it safely.
struct TightJpegErrorManager
{
    jpeg_error_mgr pub;
    jmp_buf jump;
    int warnings;
};

struct TightJpegState
{
    jpeg_decompress_struct cinfo;
    TightJpegErrorManager err;
    bool created;
    char errorText[JMSG_LENGTH_MAX + 64];
};

namespace {

// Channel lookup: value 0..255 to its bits in the target pixel.
struct PixelLut
{
    quint32 r[256];
    quint32 g[256];
    quint32 b[256];
    int bytesPerPixel;
};

void buildLut(PixelLut &lut, const RfbPixelFormat &f)
{
    for (int c = 0; c < 256; ++c) {
        lut.r[c] = quint32((c * f.redMax + 127) / 255) << f.redShift;
        lut.g[c] = quint32((c * f.greenMax + 127) / 255) << f.greenShift;
        lut.b[c] = quint32((c * f.blueMax + 127) / 255) << f.blueShift;
    }
    lut.bytesPerPixel = f.bytesPerPixel();
}

void convertRow(const uchar *rgb, int width, uchar *dst, const PixelLut &lut)
{
    switch (lut.bytesPerPixel) {
    case 1:
        for (int i = 0; i < width; ++i, rgb += 3)
            dst[i] = uchar(lut.r[rgb[0]] | lut.g[rgb[1]] | lut.b[rgb[2]]);
        break;
    case 2: {
        auto *out = reinterpret_cast<quint16 *>(dst);
        for (int i = 0; i < width; ++i, rgb += 3)
            out[i] = quint16(lut.r[rgb[0]] | lut.g[rgb[1]] | lut.b[rgb[2]]);
        break;
    }
    default: {
        auto *out = reinterpret_cast<quint32 *>(dst);
        for (int i = 0; i < width; ++i, rgb += 3)
            out[i] = lut.r[rgb[0]] | lut.g[rgb[1]] | lut.b[rgb[2]];
        break;
    }
    }
}

void jpegErrorExit(j_common_ptr cinfo)
{
    auto *err = reinterpret_cast<TightJpegErrorManager *>(cinfo->err);
    std::longjmp(err->jump, 1);
}

void jpegOutputMessage(j_common_ptr cinfo)
{
    char text[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, text);
    qCWarning(lcRfbDecode, "JPEG: %s", text);
}

void jpegEmitMessage(j_common_ptr cinfo, int level)
{
    // Warnings (corrupt but decodable data) are counted, not fatal; trace
    // messages are dropped.
    if (level < 0) {
        auto *err = reinterpret_cast<TightJpegErrorManager *>(cinfo->err);
        if (err->warnings++ == 0) {
            char text[JMSG_LENGTH_MAX];
            (*cinfo->err->format_message)(cinfo, text);
            qCDebug(lcRfbDecode, "JPEG warning: %s", text);
        }
    }
}

void storeError(TightJpegState *s, const char *prefix)
{
    char text[JMSG_LENGTH_MAX];
    (*s->cinfo.err->format_message)(reinterpret_cast<j_common_ptr>(&s->cinfo), text);
    std::snprintf(s->errorText, sizeof s->errorText, "%s%s", prefix, text);
}

enum class OutputMode { Bgrx, Rgbx, Convert };

// Holds only plain data between setjmp and the last libjpeg call.
bool decodePlain(TightJpegState *s, const uchar *data, unsigned long size, int width, int height, uchar *dst,
                 qint64 stride, OutputMode mode, uchar *rowBuffer, const PixelLut *lut)
{
    j_decompress_ptr cinfo = &s->cinfo;
    s->err.warnings = 0;
    if (setjmp(s->err.jump)) {
        storeError(s, "JPEG decoding failed: ");
        jpeg_abort_decompress(cinfo);
        return false;
    }
    jpeg_mem_src(cinfo, data, size);
    if (jpeg_read_header(cinfo, TRUE) != JPEG_HEADER_OK) {
        std::snprintf(s->errorText, sizeof s->errorText, "JPEG header incomplete");
        jpeg_abort_decompress(cinfo);
        return false;
    }
    // Tight sends baseline JPEG: one scan that holds every component. A
    // progressive or multi-scan image makes libjpeg keep the whole image and
    // run a pass per scan, so it is refused before decompression starts.
    if (cinfo->progressive_mode || jpeg_has_multiple_scans(cinfo)) {
        std::snprintf(s->errorText, sizeof s->errorText, "JPEG image in more than one scan (%s) refused",
                      cinfo->progressive_mode ? "progressive" : "components in separate scans");
        jpeg_abort_decompress(cinfo);
        return false;
    }
    if (int(cinfo->image_width) != width || int(cinfo->image_height) != height) {
        std::snprintf(s->errorText, sizeof s->errorText, "JPEG image %ux%u does not match the rectangle %dx%d",
                      cinfo->image_width, cinfo->image_height, width, height);
        jpeg_abort_decompress(cinfo);
        return false;
    }
    switch (mode) {
    case OutputMode::Bgrx:
        cinfo->out_color_space = JCS_EXT_BGRX;
        break;
    case OutputMode::Rgbx:
        cinfo->out_color_space = JCS_EXT_RGBX;
        break;
    case OutputMode::Convert:
        cinfo->out_color_space = JCS_RGB;
        break;
    }
    jpeg_start_decompress(cinfo);
    if (int(cinfo->output_width) != width || int(cinfo->output_height) != height) {
        std::snprintf(s->errorText, sizeof s->errorText, "JPEG output %ux%u does not match the rectangle %dx%d",
                      cinfo->output_width, cinfo->output_height, width, height);
        jpeg_abort_decompress(cinfo);
        return false;
    }
    JSAMPROW rows[16];
    while (int(cinfo->output_scanline) < height) {
        const int line = int(cinfo->output_scanline);
        JDIMENSION got;
        if (mode == OutputMode::Convert) {
            rows[0] = rowBuffer;
            got = jpeg_read_scanlines(cinfo, rows, 1);
            if (got == 1)
                convertRow(rowBuffer, width, dst + line * stride, *lut);
        } else {
            const int n = height - line < 16 ? height - line : 16;
            for (int i = 0; i < n; ++i)
                rows[i] = dst + (line + i) * stride;
            // libjpeg leaves 0xFF in the X byte. Clearing it afterwards would
            // read back rows that libjpeg wrote past the cache (a quarter of
            // the decoding time), so the padding byte is left as it is.
            got = jpeg_read_scanlines(cinfo, rows, JDIMENSION(n));
        }
        if (got == 0) {
            std::snprintf(s->errorText, sizeof s->errorText, "JPEG data ended early");
            jpeg_abort_decompress(cinfo);
            return false;
        }
    }
    jpeg_finish_decompress(cinfo);
    return true;
}

// jpeg_create_decompress can itself fail (out of memory) through error_exit.
void createPlain(TightJpegState *s)
{
    s->cinfo.err = jpeg_std_error(&s->err.pub);
    s->err.pub.error_exit = jpegErrorExit;
    s->err.pub.output_message = jpegOutputMessage;
    s->err.pub.emit_message = jpegEmitMessage;
    if (setjmp(s->err.jump)) {
        s->created = false;
        std::snprintf(s->errorText, sizeof s->errorText, "JPEG decompressor could not be created");
        return;
    }
    jpeg_create_decompress(&s->cinfo);
    // A baseline image of the widest framebuffer needs a few MiB; whatever
    // asks libjpeg for more fails its rectangle instead of taking the memory.
    s->cinfo.mem->max_memory_to_use = TightJpegDecoder::kMaxMemory;
    s->created = true;
    std::snprintf(s->errorText, sizeof s->errorText, "No error");
}

} // namespace

TightJpegDecoder::TightJpegDecoder()
    : mState(new TightJpegState)
{
    std::memset(mState.get(), 0, sizeof(TightJpegState));
    createPlain(mState.get());
}

TightJpegDecoder::~TightJpegDecoder()
{
    if (mState->created)
        jpeg_destroy_decompress(&mState->cinfo);
}

const char *TightJpegDecoder::errorText() const
{
    return mState->errorText;
}

bool TightJpegDecoder::decode(const uchar *data, size_t size, int width, int height, uchar *dst, qint64 stride,
                              const RfbPixelFormat &format)
{
    TightJpegState *s = mState.get();
    if (!s->created)
        return false;
    if (size == 0 || width <= 0 || height <= 0 || !dst) {
        std::snprintf(s->errorText, sizeof s->errorText, "Empty JPEG block");
        return false;
    }
    OutputMode mode = OutputMode::Convert;
    const bool eightBitChannels
        = format.bitsPerPixel == 32 && format.redMax == 255 && format.greenMax == 255 && format.blueMax == 255;
    if (eightBitChannels && Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
        if (format.redShift == 16 && format.greenShift == 8 && format.blueShift == 0)
            mode = OutputMode::Bgrx;
        else if (format.redShift == 0 && format.greenShift == 8 && format.blueShift == 16)
            mode = OutputMode::Rgbx;
    }
    PixelLut lut;
    uchar *rowBuffer = nullptr;
    if (mode == OutputMode::Convert) {
        buildLut(lut, format);
        // One RGB row; the size was checked against the framebuffer by the caller.
        try {
            mRow.resize(size_t(width) * 3);
        } catch (const std::bad_alloc &) {
            std::snprintf(s->errorText, sizeof s->errorText, "Error allocating memory");
            return false;
        }
        rowBuffer = mRow.data();
    }
    return decodePlain(s, data, static_cast<unsigned long>(size), width, height, dst, stride, mode, rowBuffer, &lut);
}
