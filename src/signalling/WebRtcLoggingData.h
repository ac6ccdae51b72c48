#pragma once

#include <QMetaType>
#include <QString>

// WebRTC log settings that the XMPP session hands through the extension to
// the WebRTC helper (registered as the meta-type "WebRtcLoggingData").
struct WebRtcLoggingData
{
    bool flag = false;   // set by the session, not read by the helper
    bool enabled = false; // Debug/Enabled
    int level = 5;        // Debug/WebRtcLogLevel
    QString logFilePath;  // the "Kestrel.remoting.log" path, not read by the helper
};

Q_DECLARE_METATYPE(WebRtcLoggingData)
