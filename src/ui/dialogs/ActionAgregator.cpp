#include "ActionAgregator.h"

namespace app {

ActionAgregator::ActionAgregator(QObject *parent)
    : QObject(parent)
    , mProxies{ActionProxy(true, true),   ActionProxy(true, true),   ActionProxy(true, true),
               ActionProxy(true, false),  ActionProxy(false, false), ActionProxy(false, false),
               ActionProxy(false, false), ActionProxy(false, false), ActionProxy(false, false),
               ActionProxy(false, false)}
{
}

} // namespace app
