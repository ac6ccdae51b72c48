#pragma once

#include "settings/SettingsKeys.h"

namespace settings {

// The diagnostic options ("Debug"): the log file and the WebRTC engine's log.
struct DebugOptions
{
    // "Enabled"; enabledStored tells whether the store holds the key (the file
    // logger keeps its state while it does not).
    bool enabled = false;
    bool enabledStored = false;
    // "Level": 0 to 4; anything else, or no value, counts as the default.
    int level = keys::kDefaultDebugLevel;
    // "WebRtcLogLevel".
    int webRtcLogLevel = keys::kDefaultWebRtcLogLevel;
};

} // namespace settings
