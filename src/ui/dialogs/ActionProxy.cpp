#include "ActionProxy.h"

namespace app {

ActionProxy::ActionProxy(const QVariant &state, bool enabled, QObject *parent)
    : QObject(parent)
    , mState(state)
    , mEnabled(enabled)
{
}

void ActionProxy::setEnabled(bool enabled)
{
    if (enabled == mEnabled)
        return;
    mEnabled = enabled;
    emit enabledChanged(enabled);
}

void ActionProxy::setState(const QVariant &state)
{
    if (state == mState)
        return;
    mState = state;
    emit stateChanged(state);
}

void ActionProxy::trigger(const QVariant &state)
{
    setState(state);
    emit triggered(state);
}

} // namespace app
