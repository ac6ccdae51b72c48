// Helper of tst_screenrecorder: records until three frames are encoded, then
// quits the application in the middle of the recording. Prints the file's
// path, the recorder's status and the frames encoded; exits 0 when the status
// is 0.
//
//   recorder_quit_child <recording folder>

#include "CountingImpl.h"

#include "settings/Configuration.h"

#include <QGuiApplication>
#include <QPainter>
#include <QSettings>
#include <QTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: recorder_quit_child <folder>\n");
        return 2;
    }
    {
        auto store = settings::Configuration::openUserSettings();
        store->setValue(QStringLiteral("RecordingPath"), QString::fromLocal8Bit(argv[1]));
        store->sync();
    }

    std::atomic<int> written{0};
    ScreenRecorder recorder;
    recorder.setImplFactory(CountingImpl::factory(&written));

    QImage frame(160, 120, QImage::Format_RGB32);
    frame.fill(Qt::gray);
    QPainter(&frame).fillRect(0, 0, 40, 30, Qt::red);
    recorder.onExternalFrame(frame);

    QTimer feeder;
    QObject::connect(&feeder, &QTimer::timeout, [&] {
        QMetaObject::invokeMethod(&recorder, "onExternalFrame", Qt::QueuedConnection, Q_ARG(QImage, frame));
        if (written.load() >= 3)
            app.quit();
    });
    QTimer::singleShot(0, &recorder, [&] {
        recorder.start();
        feeder.start(25);
    });
    app.exec();

    std::printf("path=%s\nstatus=%d\nframes=%d\n", recorder.path().toUtf8().constData(), recorder.status(),
                written.load());
    std::fflush(stdout);
    return recorder.status() == 0 ? 0 : 3;
}
