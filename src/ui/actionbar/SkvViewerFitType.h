#pragma once

#include <QMetaType>

namespace SkvViewer {

// How the remote view fits the remote desktop into the window.
enum SkvViewerFitType : int {
    FitToHeight = 0,
    FitToWidth = 1,
    FitToOrigin = 2,
    Scale = 3,
};

} // namespace SkvViewer

Q_DECLARE_METATYPE(SkvViewer::SkvViewerFitType)
