/*
 * Makes RfbServerSettings known to Qt's meta-type system under its qualified name.
 */
#include "rfb/RfbServerSettings.h"

namespace SkvViewer {

void RfbServerSettings::registerMetaType()
{
    qRegisterMetaType<SkvViewer::RfbServerSettings>("SkvViewer::RfbServerSettings");
}

} // namespace SkvViewer
