#pragma once

#include "ui/dialogs/ActionProxy.h"

#include <QObject>

#include <array>

namespace app {

// Ten action proxies held together, for a process-wide holder
// (tools::SingletonContainer<app::ActionAgregator>). The first three start
// checked and enabled, the fourth checked and disabled, the others unchecked
// and disabled.
class ActionAgregator : public QObject
{
    Q_OBJECT
public:
    static constexpr int ProxyCount = 10;

    explicit ActionAgregator(QObject *parent = nullptr);

    ActionProxy &proxy(int index) { return mProxies.at(std::size_t(index)); }
    const ActionProxy &proxy(int index) const { return mProxies.at(std::size_t(index)); }

private:
    std::array<ActionProxy, ProxyCount> mProxies;
};

} // namespace app
