#pragma once

#include <QObject>

// Test plug-in: an engine of another interface version.
class WrongIidPlugin : public QObject
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "com.ostrela.webrtc.plugin/1.0.9.0")

public:
    explicit WrongIidPlugin(QObject *parent = nullptr)
        : QObject(parent)
    {
    }
};
