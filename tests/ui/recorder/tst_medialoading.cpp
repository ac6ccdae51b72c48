// The recorder's media libraries come with the first recording, not with the
// process: this program, like the viewer, does not link FFmpeg.
#include "TestMain.h"

#include "ui/recorder/ScreenRecorder.h"
#include "ui/recorder/ScreenRecorderImpl.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

bool mapped(const char *library)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library);
}

} // namespace

class TestMediaLoading : public QObject
{
    Q_OBJECT

private slots:
    void firstRecordingLoadsThem()
    {
        QVERIFY(!mapped("/libavcodec.so"));
        QVERIFY(!mapped("/libavformat.so"));

        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString path = folder.filePath(QStringLiteral("first.mp4"));
        QImage frame(64, 48, QImage::Format_RGB32);
        frame.fill(Qt::darkCyan);
        ScreenRecorder recorder;
        recorder.onExternalFrame(frame);
        recorder.setPath(path);
        {
            ScreenRecorderImpl impl(&recorder);
            QCOMPARE(impl.init(), 0);
            QVERIFY(mapped("/libavcodec.so"));
            QVERIFY(mapped("/libavformat.so"));
            for (int i = 0; i < 3; ++i)
                QCOMPARE(impl.processFrame(frame), 0);
            QCOMPARE(impl.finalize(), 0);
        }
        // An MP4 file: its first box is the file type.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.size() > 100);
        QCOMPARE(file.read(8).mid(4), QByteArray("ftyp"));
    }
};

OSPRAY_TEST_MAIN(TestMediaLoading)
#include "tst_medialoading.moc"
