/*
 * Process-wide singleton that turns change masks of the store into signals. Each tested bit emits
 * its own signal, so one mask can emit both signals.
 */
#include "Subscriber.h"

namespace settings {

Subscriber::Subscriber(QObject *parent)
    : QObject(parent)
{
}

Subscriber &Subscriber::instance()
{
    static Subscriber subscriber;
    return subscriber;
}

void Subscriber::onConfigChanged(qulonglong mask)
{
    if (mask & 0x800)
        emit sig_onProxyChanged();
    if (mask & 0x20)
        emit sig_onLangChanged();
}

} // namespace settings
