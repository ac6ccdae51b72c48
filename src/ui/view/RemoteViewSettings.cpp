#include "ui/view/RemoteViewSettings.h"

#include "ui/view/SkvViewerFitType.h"

namespace SkvViewer {

void RemoteViewSettings::registerMetaType()
{
    qRegisterMetaType<SkvViewer::RemoteViewSettings>("SkvViewer::RemoteViewSettings");
    qRegisterMetaType<SkvViewer::SkvViewerFitType>("SkvViewer::SkvViewerFitType");
}

} // namespace SkvViewer
