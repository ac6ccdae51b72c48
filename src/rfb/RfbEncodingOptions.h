#pragma once

#include "rfb/RfbPixelFormat.h"

#include <QVector>

namespace SkvViewer {

// What the engine asks the server for: the encodings of SetEncodings and the
// pixel format. The session reads them from the settings and hands them in,
// so the engine itself never opens the settings store. The defaults are
// those of a user who never changed them.
struct RfbEncodingOptions
{
    bool useCopyRect = true;
    bool use256Colors = false;
    int imageQualityLevel = 7;
    int imageCompLevel = 9;
    // The pixel encodings to ask for, in this order, instead of every pixel
    // encoding of RfbEncodingTable: for a tool that tries one encoding. The
    // viewer leaves it empty.
    QVector<qint32> pixelEncodings;

    RfbPixelFormat pixelFormat() const { return use256Colors ? pixelFormat256 : defaultPixelFormat; }

    bool operator==(const RfbEncodingOptions &o) const
    {
        return useCopyRect == o.useCopyRect && use256Colors == o.use256Colors
            && imageQualityLevel == o.imageQualityLevel && imageCompLevel == o.imageCompLevel
            && pixelEncodings == o.pixelEncodings;
    }
    bool operator!=(const RfbEncodingOptions &o) const { return !(*this == o); }
};

} // namespace SkvViewer
