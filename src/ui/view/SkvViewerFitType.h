#pragma once

#include <QMetaType>

namespace SkvViewer {

// How the remote screen is fitted into the window. Only FitToOrigin and Scale
// are offered to the user; the other two are reached by name only.
enum SkvViewerFitType : int {
    FitToHeight = 0,
    FitToWidth = 1,
    FitToOrigin = 2,
    Scale = 3,
};

} // namespace SkvViewer

Q_DECLARE_METATYPE(SkvViewer::SkvViewerFitType)
