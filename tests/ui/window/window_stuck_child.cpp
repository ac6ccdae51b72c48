// A viewer window whose handler is stuck in its thread: closing the window
// and leaving main must end the process once the wait's bound is over.
// Argument: the bound in milliseconds.
#include "WindowTestSupport.h"

#include "session/RfbHandler.h"
#include "ui/window/SkvViewerWindow.h"

#include <QApplication>
#include <QSemaphore>
#include <QThread>
#include <QTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    const int bound = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 300;
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &message) {
        fprintf(stdout, "%s\n", message.toLocal8Bit().constData());
        fflush(stdout);
    });

    auto *window = new SkvViewerWindow();
    window->setThreadStopWaitMs(bound);
    window->setConnectionData(windowtest::silentLink(), windowtest::deadXmppOptions());
    QObject::connect(window, &SkvViewerWindow::signalAboutToClose, [](IPCCommands::ViewerTerminationReason reason) {
        fprintf(stdout, "ABOUT_TO_CLOSE %d\n", int(reason));
    });
    QObject::connect(window->rfbThread(), &QThread::started, window, [window] {
        SkvViewer::RfbHandler *handler = window->rfbHandler();
        // Never released (nor destroyed): the handler's thread stays in this call.
        QMetaObject::invokeMethod(handler, [] {
            auto *never = new QSemaphore;
            never->acquire();
        }, Qt::QueuedConnection);
        QTimer::singleShot(50, window, [window] {
            window->close();
            delete window;
            QCoreApplication::quit();
        });
    }, Qt::QueuedConnection);
    window->show();
    return app.exec();
}
