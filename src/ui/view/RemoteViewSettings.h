#pragma once

#include "rfb/RfbPixelFormat.h"

#include <QMetaType>
#include <QString>

namespace SkvViewer {

// The desktop size the view last reported; the view fills only the size and
// the two dpi values.
struct RemoteViewSettings
{
    RfbPixelFormat pixelFormat;
    quint16 width = 0;
    quint16 height = 0;
    quint32 dpiX = 0;
    quint32 dpiY = 0;
    QString desktopName;

    // Registers the type for queued connections; safe to call repeatedly.
    static void registerMetaType();
};

} // namespace SkvViewer

Q_DECLARE_METATYPE(SkvViewer::RemoteViewSettings)
