#pragma once

#include "rfb/RfbPixelFormat.h"

#include <QMetaType>
#include <QString>

namespace SkvViewer {

// What the viewer knows of the remote desktop; travels in queued signals.
struct RfbServerSettings
{
    RfbPixelFormat pixelFormat;
    quint16 width = 0;
    quint16 height = 0;
    QString desktopName;

    // Registers the type for queued connections; safe to call repeatedly.
    static void registerMetaType();
};

} // namespace SkvViewer

Q_DECLARE_METATYPE(SkvViewer::RfbServerSettings)
