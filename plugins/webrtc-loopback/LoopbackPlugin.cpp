/*
 * Plug-in root object whose behaviour all comes from LoopbackEngine.
 */
#include "LoopbackPlugin.h"

LoopbackPlugin::LoopbackPlugin(QObject *parent)
    : LoopbackEngine(parent)
{
}
