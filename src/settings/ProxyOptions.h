#pragma once

#include "settings/SettingsKeys.h"

#include <QString>

namespace settings {

// The network proxy of the XMPP connection ("Network/Proxy").
struct ProxyOptions
{
    bool enabled = false;
    QString host;
    quint16 port = 0;
    bool authEnabled = false;
    QString user;
    QString password; // clear text in memory only; stored enciphered
    bool directFallback = false;
    int directFallbackTimeout = keys::kDefaultDirectFallbackTimeout; // ms
    bool proxyUseSystem = false;
};

} // namespace settings
