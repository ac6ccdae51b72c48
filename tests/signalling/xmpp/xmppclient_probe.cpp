// Runs one XmppClient in a process of its own, so that a test can see the exit
// code that the session hands to the main loop. With "--plugin-error" in
// OSPRAY_PROBE_MODE it reports a failed plug-in load. Prints the protocol
// version it read, then quits with 0 after a short while unless the session
// asked for another code first.
#include "signalling/XmppClient.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    XmppClient client;
    std::printf("protocol=%u\n", unsigned(client.protocolVersion()));
    std::fflush(stdout);
    if (qEnvironmentVariable("OSPRAY_PROBE_MODE") == QLatin1String("plugin-error"))
        client.onWebRtcError(QStringLiteral("plugin_error"));
    QTimer::singleShot(50, &app, [] { QCoreApplication::exit(0); });
    return app.exec();
}
