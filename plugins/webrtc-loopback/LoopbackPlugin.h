#pragma once

#include "LoopbackEngine.h"

// The root object of the stand-in plug-in file "webrtc-plugin".
class LoopbackPlugin : public LoopbackEngine
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID WebRtcPluginInterface_iid FILE "loopback.json")

public:
    explicit LoopbackPlugin(QObject *parent = nullptr);
};
