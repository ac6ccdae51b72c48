/*
 * Decodes an in-memory JPEG with libjpeg into rows packed back to back, in the requested output
 * colour space, as the reference pixels that decoder tests compare against.
 */
#include "JpegReference.h"

QByteArray JpegReference::decode(const QByteArray &jpeg, J_COLOR_SPACE space, int bytesPerPixel)
{
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jerr.emit_message = [](j_common_ptr, int) {}; // a truncated image warns
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char *>(jpeg.constData()),
                 static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = space;
    jpeg_start_decompress(&cinfo);
    // bytesPerPixel has to equal the number of components libjpeg writes for the chosen space (4
    // for the X spaces, 3 for JCS_RGB and JCS_YCbCr), since each row is placed at this stride.
    const int rowBytes = int(cinfo.output_width) * bytesPerPixel;
    QByteArray out(rowBytes * int(cinfo.output_height), '\0');
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = reinterpret_cast<JSAMPROW>(out.data()) + cinfo.output_scanline * rowBytes;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return out;
}
