// A viewer session in a process of its own, run from a folder that a test
// fills with (or without) a "webrtc-plugin" file: the session loads it from
// beside the executable and the process ends with the exit code the session
// hands to the main loop, or 0 after a while when all went well.
#include "signalling/XmppClient.h"

#include <QCoreApplication>
#include <QTimer>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    XmppClient session(QStringList{QCoreApplication::applicationFilePath(), QStringLiteral("session")});
    QTimer::singleShot(2000, &app, [] { QCoreApplication::exit(0); });
    return app.exec();
}
