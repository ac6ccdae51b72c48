#pragma once

#include <QObject>

// Test plug-in: the right interface id in its metadata, but its root object
// does not implement the interface.
class NoInterfacePlugin : public QObject
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "com.ostrela.webrtc.plugin/1.1.0.5")

public:
    explicit NoInterfacePlugin(QObject *parent = nullptr)
        : QObject(parent)
    {
    }
};
