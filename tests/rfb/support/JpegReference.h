#pragma once

#include <QByteArray>

#include <cstdio>

#include <jpeglib.h>

// libjpeg's own decoding of a JPEG, as the reference the decoders are held to.
class JpegReference
{
public:
    JpegReference() = delete;

    // The image in one of libjpeg's output colour spaces (JCS_EXT_BGRX,
    // JCS_EXT_RGBX, JCS_RGB, or JCS_YCbCr for the decoded samples
    // themselves), rows packed; a truncated image as libjpeg completes it.
    static QByteArray decode(const QByteArray &jpeg, J_COLOR_SPACE space, int bytesPerPixel);
};
