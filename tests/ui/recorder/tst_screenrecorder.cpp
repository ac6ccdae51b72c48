/*
 * Tests the screen recorder from end to end. Each test drives the encoder either directly or
 * through the recorder's own thread, then reads the written file back with Mp4Probe. It checks the
 * size, packet count, frame rate, duration and the colours of the first decoded frame. Failure
 * tests check the status code, the recordingStateChanged signals and the logged text caught by
 * LogCapture. CountingImpl lets threaded tests wait for encoded frames rather than for time, and
 * ScriptedTransform wraps a real RGB32-to-NV12 processor to force each branch of
 * ScreenRecorderImpl::transformSample.
 */
#include "LogCapture.h"
#include "TestMain.h"

#include "CountingImpl.h"
#include "Mp4Probe.h"

#include "platform/media/MediaResult.h"
#include "platform/system/SystemErrorText.h"
#include "platform/media/Transform.h"
#include "platform/media/VideoProcessor.h"
#include "settings/Configuration.h"
#include "ui/recorder/ScreenRecorder.h"
#include "ui/recorder/ScreenRecorderImpl.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QPainter>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <atomic>

using namespace platform::media;

namespace {

using MessageLog = testsupport::LogCapture;

// Mid-grey with a red marker over the top-left quarter of each side.
QImage markerImage(const QSize &size)
{
    // The marker is width/4 by height/4 from the origin. For 320x240 that is an 80x60 red block,
    // so the checks at 20,20 fall inside it and 200,150 outside.
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(128, 128, 128));
    QPainter(&image).fillRect(0, 0, size.width() / 4, size.height() / 4, Qt::red);
    return image;
}

// Each channel is compared on its own within the tolerance, default 32, because lossy H.264 and
// YUV conversion shift colours a little.
bool near(QRgb actual, const QColor &expected, int tolerance = 32)
{
    return qAbs(qRed(actual) - expected.red()) <= tolerance && qAbs(qGreen(actual) - expected.green()) <= tolerance
        && qAbs(qBlue(actual) - expected.blue()) <= tolerance;
}

QString describe(QRgb c)
{
    return QStringLiteral("(%1,%2,%3)").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c));
}

// One expected colour at one point of the first decoded frame. It is declared as a metatype below
// so data rows can carry vectors of these checks.
struct PixelCheck
{
    QPoint at;
    QColor color;
};

const QColor kRed(255, 0, 0);
const QColor kGrey(128, 128, 128);
const QColor kBlack(0, 0, 0);

// A transform around the real video processor that can be told to answer as
// a busy or starving transform does.
class ScriptedTransform : public Transform
{
public:
    // Sets types on the real processor up front for a 4x2 full-range frame, which matches what
    // solidSample builds. The output type is the input type with only the subtype changed to NV12.
    ScriptedTransform()
    {
        std::unique_ptr<VideoProcessor> processor;
        VideoProcessor::create(&processor);
        mReal = std::move(processor);
        MediaType in;
        in.setMajor(MediaType::Major::Video);
        in.setSubtype(MediaType::Subtype::RGB32);
        in.setFrameSize(4, 2);
        in.setNominalRange(MediaType::NominalRange::Full);
        MediaType out = in;
        out.setSubtype(MediaType::Subtype::NV12);
        mReal->setInputType(0, &in, 0);
        mReal->setOutputType(0, &out, 0);
    }

    // Example: with 2, the first two calls are refused without reaching mReal and the third is
    // forwarded.
    int notAcceptingAnswers = 0;   // processInput answers kNotAccepting this often first
    // When set, processOutput answers kNeedMoreInput without asking mReal, so no output ever
    // appears.
    bool alwaysNeedMoreInput = false;
    // Clears kProvidesSamples in the reported output info, so the caller must allocate the output
    // sample itself.
    bool callerProvidesSamples = false;
    // Also clears kProvidesSamples, and reports a size of 0, so the caller has neither a provided
    // sample nor a size to allocate.
    bool outputSizeZero = false;
    // Any failing result set here is returned by processInput before any other check.
    Result inputError = kOk;

    Result setInputType(quint32 id, const MediaType *type, quint32 flags) override { return mReal->setInputType(id, type, flags); }
    Result setOutputType(quint32 id, const MediaType *type, quint32 flags) override { return mReal->setOutputType(id, type, flags); }
    Result getInputStreamInfo(quint32 id, StreamInfo *info) override { return mReal->getInputStreamInfo(id, info); }
    Result getOutputStreamInfo(quint32 id, StreamInfo *info) override
    {
        // The real processor's result is returned even when the flags or size are overridden
        // below.
        const Result result = mReal->getOutputStreamInfo(id, info);
        if (callerProvidesSamples || outputSizeZero)
            info->flags &= ~quint32(kProvidesSamples);
        if (outputSizeZero)
            info->size = 0;
        return result;
    }
    // Order matters: a set inputError wins over notAcceptingAnswers, and a refused sample never
    // reaches mReal.
    Result processInput(quint32 id, const std::shared_ptr<MediaSample> &sample, quint32 flags) override
    {
        if (failed(inputError))
            return inputError;
        if (notAcceptingAnswers > 0) {
            --notAcceptingAnswers;
            return kNotAccepting;
        }
        return mReal->processInput(id, sample, flags);
    }
    Result processOutput(quint32 flags, quint32 count, OutputDataBuffer *buffers, quint32 *status) override
    {
        if (alwaysNeedMoreInput)
            return kNeedMoreInput;
        return mReal->processOutput(flags, count, buffers, status);
    }

    // Owns the wrapped processor; each override delegates to it unless a scripted answer applies.
    std::unique_ptr<Transform> mReal;
};

// A 4x2 RGB32 frame of one colour, bottom-up (all rows alike).
std::shared_ptr<MediaSample> solidSample(QRgb color)
{
    std::shared_ptr<MemoryBuffer> buffer;
    // 4 * 2 * 4 = 32 bytes, eight 32-bit pixels; setCurrentLength marks all 32 as data.
    MemoryBuffer::create(4 * 2 * 4, &buffer);
    quint8 *data = nullptr;
    buffer->lock(&data, nullptr, nullptr);
    for (int i = 0; i < 8; ++i)
        reinterpret_cast<quint32 *>(data)[i] = color;
    buffer->unlock();
    buffer->setCurrentLength(32);
    std::shared_ptr<MediaSample> sample;
    MediaSample::create(&sample);
    sample->addBuffer(buffer);
    sample->setSampleTime(0);
    return sample;
}

int lumaOf(const std::shared_ptr<MediaSample> &sample)
{
    // The first byte of an NV12 sample is the first value of its Y plane, so white full-range
    // input reads about 255 and black about 0.
    return sample->bufferByIndex(0)->constData()[0];
}

} // namespace

// Needed so QTest::addColumn and QFETCH can carry QVector<PixelCheck>.
Q_DECLARE_METATYPE(QVector<PixelCheck>)

class TestScreenRecorder : public QObject
{
    Q_OBJECT

private:
    // One temporary folder for the whole run; the direct-encode files and the recordings folder
    // live under it and go away with it.
    QTemporaryDir mFolder;

    // Writes the user setting for the recording folder and syncs it, so a recorder or child
    // process started afterwards reads the new value.
    void setRecordingPath(const QString &path)
    {
        auto store = settings::Configuration::openUserSettings();
        store->setValue(QStringLiteral("RecordingPath"), path);
        store->sync();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(mFolder.isValid());
        // QImage travels through queued onExternalFrame calls, which need it registered as a
        // metatype.
        qRegisterMetaType<QImage>();
    }

    // Runs before every test, so the blocked path set in unwritableFolderFails does not leak into
    // later tests.
    void init() { setRecordingPath(mFolder.path() + QStringLiteral("/recordings")); }

    // The encoder driven directly: size rounding, frame count, rate,
    // duration, orientation.
    void encodesFramesExactly_data()
    {
        QTest::addColumn<QSize>("canvas");
        QTest::addColumn<int>("frames");
        QTest::addColumn<QSize>("video");
        // 15 frames at the fixed 15 fps give exactly one second.
        QTest::newRow("even 320x240, one second") << QSize(320, 240) << 15 << QSize(320, 240);
        // Each odd side rounds up by one.
        QTest::newRow("odd 1365x767 rounds up") << QSize(1365, 767) << 4 << QSize(1366, 768);
        QTest::newRow("odd 33x17 rounds up") << QSize(33, 17) << 7 << QSize(34, 18);
    }
    void encodesFramesExactly()
    {
        QFETCH(QSize, canvas);
        QFETCH(int, frames);
        QFETCH(QSize, video);

        // The data tag, with spaces made underscores, gives each row its own file, e.g.
        // direct_odd_33x17_rounds_up.mp4.
        const QString path = mFolder.filePath(QStringLiteral("direct_%1.mp4").arg(QTest::currentDataTag()).replace(' ', '_'));
        ScreenRecorder recorder;
        const QImage image = markerImage(canvas);
        recorder.onExternalFrame(image);
        recorder.setPath(path);
        {
            // Scoped so impl is destroyed before the file is read back.
            ScreenRecorderImpl impl(&recorder);
            QCOMPARE(impl.init(), 0);
            // init alone fixes the video size, from the frame already handed to the recorder,
            // before any frame is processed.
            QCOMPARE(impl.width(), quint32(video.width()));
            QCOMPARE(impl.height(), quint32(video.height()));
            for (int i = 0; i < frames; ++i)
                QCOMPARE(impl.processFrame(image), 0);
            // Sample time grows by 666666 per frame, e.g. 15 frames give 9999990.
            QCOMPARE(impl.sampleTime(), qint64(frames) * 666666);
            QCOMPARE(impl.finalize(), 0);
        }

        const Mp4Probe probe = Mp4Probe::read(path);
        QVERIFY(probe.opened);
        QVERIFY2(probe.container.contains(QLatin1String("mp4")), qPrintable(probe.container));
        QCOMPARE(probe.codec, QStringLiteral("h264"));
        QCOMPARE(QSize(probe.width, probe.height), video);
        // Exactly one packet per processed frame: the encoder neither drops nor duplicates frames.
        QCOMPARE(probe.packets, frames);
        QCOMPARE(probe.fps, 15.0);
        // The duration follows the frame count, e.g. 4 frames give about 0.2667 s.
        QVERIFY2(qAbs(probe.duration - frames / 15.0) < 1e-6, qPrintable(QString::number(probe.duration)));
        QVERIFY(!probe.firstFrame.isNull());
        // Sampled inside the quarter-sized marker. For example, 33x17 has an 8x4 marker and is
        // sampled at 4,3, and 320x240 has an 80x60 marker and is sampled at 40,31.
        const QRgb marker = probe.firstFrame.pixel(canvas.width() / 8, canvas.height() / 8 + 1);
        QVERIFY2(near(marker, kRed), qPrintable(describe(marker)));
        // Three quarters along each side is outside the marker, e.g. 240,180 for 320x240.
        const QRgb rest = probe.firstFrame.pixel(canvas.width() * 3 / 4, canvas.height() * 3 / 4);
        QVERIFY2(near(rest, kGrey), qPrintable(describe(rest)));
    }

    // Frames of another size than the canvas are fitted and centred
    // between black bars; a return to the canvas size draws 1:1 again.
    void letterboxesSizeChanges_data()
    {
        QTest::addColumn<QList<QSize>>("frames");
        QTest::addColumn<QVector<PixelCheck>>("checks");
        // Canvas 320x240; marker over the top-left quarter of each side.
        QTest::newRow("same size") << QList<QSize>{{320, 240}}
                                   << QVector<PixelCheck>{{{20, 20}, kRed}, {{200, 150}, kGrey}, {{20, 200}, kGrey}};
        // 640x480 scales by one half to fill the canvas exactly, so there are no bars and the
        // marker keeps its place.
        QTest::newRow("same aspect") << QList<QSize>{{640, 480}}
                                     << QVector<PixelCheck>{{{20, 20}, kRed}, {{200, 150}, kGrey}, {{300, 230}, kGrey}};
        // 640x240 is fitted to 320x120 and centred between 60-pixel black bars. Its 160x60 marker
        // becomes 80x30 at y 60 to 90, hence red at 20,75 and black at 20,20 and 200,225.
        QTest::newRow("wider") << QList<QSize>{{640, 240}}
                               << QVector<PixelCheck>{{{20, 20}, kBlack},  {{200, 225}, kBlack},
                                                      {{20, 75}, kRed},    {{200, 150}, kGrey}};
        // 320x480 is fitted to 160x240, centred at x 80 to 240. Its 80x120 marker becomes 40x60 at
        // x 80 to 120, hence red at 95,20 and black in both side bars.
        QTest::newRow("taller") << QList<QSize>{{320, 480}}
                                << QVector<PixelCheck>{{{20, 100}, kBlack}, {{300, 100}, kBlack},
                                                       {{95, 20}, kRed},    {{200, 150}, kGrey}};
        // The last queued frame is canvas-sized again, so 20,225, which is black under the wider
        // frame, must be grey.
        QTest::newRow("back") << QList<QSize>{{640, 240}, {320, 240}}
                              << QVector<PixelCheck>{{{20, 20}, kRed}, {{200, 150}, kGrey}, {{20, 225}, kGrey}};
    }
    void letterboxesSizeChanges()
    {
        QFETCH(QList<QSize>, frames);
        QFETCH(QVector<PixelCheck>, checks);

        std::atomic<int> written{0};
        ScreenRecorder recorder;
        recorder.setImplFactory(CountingImpl::factory(&written));
        // Gives the 320x240 canvas size that the probe's video size is checked against.
        recorder.onExternalFrame(markerImage(QSize(320, 240)));
        // Queued before the start: the events move with the recorder to its
        // thread and are handled there ahead of the first encode tick.
        for (const QSize &size : frames)
            QMetaObject::invokeMethod(&recorder, "onExternalFrame", Qt::QueuedConnection, Q_ARG(QImage, markerImage(size)));
        recorder.start();
        // Waits up to 20 s for the first encoded frame, which is the frame the probe decodes.
        QTRY_VERIFY_WITH_TIMEOUT(written.load() >= 1, 20000);
        // stop returns only once the file is finished, so the status and the file are final here.
        recorder.stop();
        QCOMPARE(recorder.status(), 0);

        const Mp4Probe probe = Mp4Probe::read(recorder.path());
        QVERIFY(probe.opened);
        QCOMPARE(QSize(probe.width, probe.height), QSize(320, 240));
        QVERIFY(!probe.firstFrame.isNull());
        for (const PixelCheck &check : checks) {
            const QRgb actual = probe.firstFrame.pixel(check.at);
            QVERIFY2(near(actual, check.color),
                     qPrintable(QStringLiteral("at %1,%2: %3").arg(check.at.x()).arg(check.at.y()).arg(describe(actual))));
        }
    }

    void startStopAndRestart()
    {
        std::atomic<int> written{0};
        ScreenRecorder recorder;
        recorder.setImplFactory(CountingImpl::factory(&written));
        QSignalSpy states(&recorder, &ScreenRecorder::recordingStateChanged);
        recorder.onExternalFrame(markerImage(QSize(160, 120)));

        QStringList paths;
        QList<int> framesWritten;
        for (int round = 0; round < 2; ++round) {
            // Reset each round so each file's packet count can be compared with its own frame
            // count.
            written = 0;
            recorder.start();
            QVERIFY(recorder.isRecording());
            recorder.start(); // already recording: nothing happens
            // At least two frames, so neither recording is empty; zeroFrameRecordingLeavesNoFile
            // shows an empty one leaves no file.
            QTRY_VERIFY_WITH_TIMEOUT(written.load() >= 2, 20000);
            recorder.stop();
            QVERIFY(!recorder.isRecording());
            QCOMPARE(recorder.status(), 0);
            // stop leaves the recorder back on the test's thread after it ran on its recording
            // thread.
            QCOMPARE(recorder.thread(), QThread::currentThread());
            paths << recorder.path();
            framesWritten << written.load();
        }
        // The repeated start inside each round emits nothing, so two rounds give four signals:
        // true, false, true, false.
        QTRY_COMPARE(states.count(), 4);
        QCOMPARE(states.at(0).at(0).toBool(), true);
        QCOMPARE(states.at(1).at(0).toBool(), false);
        QCOMPARE(states.at(2).at(0).toBool(), true);
        QCOMPARE(states.at(3).at(0).toBool(), false);

        // Two recordings, two files, even within the same second.
        QVERIFY(paths[0] != paths[1]);
        const QString folder = mFolder.path() + QStringLiteral("/recordings");
        for (int i = 0; i < paths.size(); ++i) {
            const QString &path = paths[i];
            QCOMPARE(QFileInfo(path).absolutePath(), folder);
            const Mp4Probe probe = Mp4Probe::read(path);
            QVERIFY2(probe.opened, qPrintable(path));
            // The file holds exactly the frames CountingImpl saw succeed, so nothing encoded is
            // lost at stop.
            QCOMPARE(probe.packets, framesWritten[i]);
            QCOMPARE(probe.fps, 15.0);
            QVERIFY(qAbs(probe.duration - probe.packets / 15.0) < 1e-6);
        }
        // Only the first name is checked: a fixed prefix, eight date digits, T, six time digits
        // and an optional _N suffix.
        QVERIFY(QFileInfo(paths[0]).fileName().contains(QRegularExpression(QStringLiteral("^Glimt_capture_\\d{8}T\\d{6}(_\\d+)?\\.mp4$"))));
    }

    void startWithoutFrameFails()
    {
        MessageLog log;
        ScreenRecorder recorder;
        QSignalSpy states(&recorder, &ScreenRecorder::recordingStateChanged);
        recorder.start();
        // Two state changes, the start and then the failure, and the second one is false.
        QTRY_COMPARE(states.count(), 2);
        QCOMPARE(states.at(1).at(0).toBool(), false);
        // This status also has its text checked in resultCodesHaveTexts.
        QCOMPARE(recorder.status(), int(0x80070490));
        QVERIFY(log.contains(QStringLiteral("Image to encode must be set before recording")));
        // No file is created when there is no frame to encode.
        QVERIFY(!QFile::exists(recorder.path()));
    }

    void unwritableFolderFails()
    {
        // A plain file where a folder is expected, so creating the recordings folder beneath it
        // fails.
        const QString blocker = mFolder.filePath(QStringLiteral("not-a-folder"));
        {
            QFile file(blocker);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        setRecordingPath(blocker + QStringLiteral("/recordings"));
        MessageLog log;
        ScreenRecorder recorder;
        QSignalSpy states(&recorder, &ScreenRecorder::recordingStateChanged);
        recorder.onExternalFrame(markerImage(QSize(64, 48)));
        recorder.start();
        QTRY_COMPARE(states.count(), 2);
        // Failure codes are negative as int, since they lie above 0x7FFFFFFF.
        QVERIFY(recorder.status() < 0);
        QCOMPARE(recorder.status(), int(0x80070003));
        // The logged line names the failing call, then adds the system text and the code in hex.
        QVERIFY2(log.contains(QStringLiteral("MFCreateSinkWriterFromURL((LPCWSTR) parent->m_path.utf16(), NULL, attrs, "
                                             "&sink_writer) failed: The system cannot find the path specified. (0x80070003)")),
                 qPrintable(log.messages().join('\n')));
        QVERIFY(!QFile::exists(recorder.path()));
    }

    void zeroFrameRecordingLeavesNoFile()
    {
        MessageLog log;
        const QString path = mFolder.filePath(QStringLiteral("empty.mp4"));
        ScreenRecorder recorder;
        recorder.onExternalFrame(markerImage(QSize(64, 48)));
        recorder.setPath(path);
        ScreenRecorderImpl impl(&recorder);
        QCOMPARE(impl.init(), 0);
        // init creates the file before any frame arrives.
        QVERIFY(QFile::exists(path));
        // finalize with no frames fails with kNoSamplesProcessed and removes the file that init
        // created.
        QCOMPARE(impl.finalize(), int(kNoSamplesProcessed));
        QVERIFY(!QFile::exists(path));
        QVERIFY(log.contains(QStringLiteral("IMFSinkWriter::Finalize failed: No samples were processed by the sink. (0xC00D4A44)")));
    }

    // The failure box and the failure logger read the same texts.
    void resultCodesHaveTexts()
    {
        ScreenRecorder recorder;
        QCOMPARE(platform::systemErrorText(int(0x80070490)), QStringLiteral("Element not found."));
        QCOMPARE(platform::systemErrorText(kNoSamplesProcessed), QStringLiteral("No samples were processed by the sink."));
    }

    // A start right after a recording ended on its own waits until the
    // thread is fully done (its finish handler moves the recorder back),
    // instead of moving the recorder while it still lives on that thread.
    void restartRightAfterFailedStart()
    {
        // The first start fails at once; finishing it takes a moment, during
        // which the thread no longer counts as running.
        struct FailingImpl : ScreenRecorder::ImplBase
        {
            // A failing init ends the recording at once, and kNotFound becomes the status.
            int init() override { return int(kNotFound); }
            int setup(int, int) override { return 0; }
            int processFrame(const QImage &) override { return 0; }
            int finalize() override
            {
                // Keeps the thread busy for 50 ms after recording has ended, which is the window
                // this test probes.
                QThread::msleep(50);
                return int(kNotFound);
            }
        };
        MessageLog log;
        std::atomic<int> written{0};
        std::atomic<int> starts{0};
        ScreenRecorder recorder;
        // The factory runs once per start. The first start gets FailingImpl, and later starts get
        // a counting real encoder.
        recorder.setImplFactory([&](ScreenRecorder *r) -> std::unique_ptr<ScreenRecorder::ImplBase> {
            if (starts++ == 0)
                return std::make_unique<FailingImpl>();
            return std::make_unique<CountingImpl>(r, &written);
        });
        recorder.onExternalFrame(markerImage(QSize(64, 48)));
        QSignalSpy states(&recorder, &ScreenRecorder::recordingStateChanged);

        recorder.start();
        // Spins without processing events, so the second start can come while the first thread is
        // still finishing.
        while (recorder.isRecording())
            QThread::yieldCurrentThread();
        recorder.start();
        QVERIFY(recorder.isRecording());
        QTRY_VERIFY_WITH_TIMEOUT(written.load() >= 1, 20000);
        recorder.stop();
        QCOMPARE(recorder.status(), 0);
        QTRY_COMPARE(states.count(), 4);
        QCOMPARE(recorder.thread(), QThread::currentThread());
        // Qt reports cross-thread misuse, such as moving an object from the wrong thread, with
        // QObject:: warnings; none may appear.
        QVERIFY2(!log.contains(QStringLiteral("QObject::")), qPrintable(log.messages().join(QLatin1Char('\n'))));
    }

    // A thread slower than the stop wait is never terminated: stop keeps
    // waiting until the file is finished.
    void stopWaitsForSlowFinish()
    {
        struct SlowImpl : ScreenRecorder::ImplBase
        {
            std::atomic<bool> *finished;
            explicit SlowImpl(std::atomic<bool> *f) : finished(f) {}
            int init() override { return 0; }
            int setup(int, int) override { return 0; }
            int processFrame(const QImage &) override { return 0; }
            int finalize() override
            {
                QThread::msleep(300); // a finalisation longer than the stop wait below
                *finished = true;
                return 0;
            }
        };
        MessageLog log;
        std::atomic<bool> finished{false};
        ScreenRecorder recorder;
        recorder.setImplFactory([&finished](ScreenRecorder *) { return std::make_unique<SlowImpl>(&finished); });
        // Stop waits only 20 ms, far less than the 300 ms finalize.
        recorder.setStopWaitMs(20);
        recorder.onExternalFrame(markerImage(QSize(32, 32)));
        recorder.start();
        // stop comes at once, possibly before any frame; SlowImpl succeeds either way.
        recorder.stop();
        // finished being true right after stop shows that stop waited out the whole finalize.
        QVERIFY(finished.load());
        QVERIFY(!recorder.isRecording());
        QCOMPARE(recorder.status(), 0);
        // The message is logged when the short wait runs out, yet the checks above show finalize
        // ran to its end with status 0.
        QVERIFY(log.contains(QStringLiteral("Terminating recording thread")));
    }

    void quitInTheMiddleOfARecording()
    {
        const QString folder = mFolder.filePath(QStringLiteral("quit"));
        QProcess child;
        // The child binary sits next to the test binary; it quits its application after three
        // encoded frames.
        child.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/recorder_quit_child"));
        child.setArguments({folder});
        child.start();
        // Allows up to 60 s for the child to record, quit and exit.
        QVERIFY(child.waitForFinished(60000));
        const QString out = QString::fromUtf8(child.readAllStandardOutput());
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QVERIFY2(child.exitCode() == 0, qPrintable(out + child.readAllStandardError()));
        // Requiring status=0 in the output also proves the recorder finished cleanly despite the
        // quit.
        const QRegularExpressionMatch match =
            QRegularExpression(QStringLiteral("path=(.*)\\nstatus=0\\nframes=(\\d+)\\n")).match(out);
        QVERIFY2(match.hasMatch(), qPrintable(out));
        const Mp4Probe probe = Mp4Probe::read(match.captured(1));
        QVERIFY(probe.opened);
        QVERIFY(probe.packets >= 3);
        // The packet count matches the child's own count, so every frame encoded before the quit
        // reaches the file.
        QCOMPARE(probe.packets, match.captured(2).toInt());
        QVERIFY(qAbs(probe.duration - probe.packets / 15.0) < 1e-6);
    }

    void transformSamplePaths_data()
    {
        QTest::addColumn<int>("notAccepting");
        QTest::addColumn<bool>("needMore");
        QTest::addColumn<bool>("callerSample");
        QTest::addColumn<bool>("zeroSize");
        QTest::addColumn<bool>("heldInput");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("luma"); // -1: no output
        QTest::addColumn<QString>("logged");
        // White input gives luma 255 (full range), the held black one 0.
        QTest::newRow("accepted") << 0 << false << false << false << false << 0 << 255 << QString();
        // The reported flags make transformSample allocate the output itself; the result is the
        // same as the accepted case.
        QTest::newRow("caller provides the sample") << 0 << false << true << false << false << 0 << 255 << QString();
        // The real processor itself refuses the white sample while it holds the black one. The
        // earlier black frame (luma 0) comes out, and the result is still success.
        QTest::newRow("not accepting: earlier input comes out") << 0 << false << false << false << true << 0 << 0 << QString();
        // One scripted refusal followed by acceptance still yields the white frame and success.
        QTest::newRow("not accepting, then more input wanted") << 1 << false << false << false << false << 0 << 255 << QString();
        // Output that never comes after accepted input fails with kNeedMoreInput and leaves no
        // sample.
        QTest::newRow("more input after accepted input") << 0 << true << false << false << false << int(kNeedMoreInput) << -1
                                                         << QStringLiteral("IMFTransform::ProcessOutput #1 failed");
        // Two refusals in a row give up with kNotAccepting.
        QTest::newRow("not accepting twice") << 2 << false << false << false << false << int(kNotAccepting) << -1
                                             << QStringLiteral("video_xform->ProcessInput(iid, input_sample, 0) failed");
        // With neither a provided sample nor a size to allocate, the call fails with kNotFound.
        QTest::newRow("no output size") << 0 << false << false << true << false << int(kNotFound) << -1
                                        << QStringLiteral("Output sample was expected to be provided by encoder");
    }
    void transformSamplePaths()
    {
        QFETCH(int, notAccepting);
        QFETCH(bool, needMore);
        QFETCH(bool, callerSample);
        QFETCH(bool, zeroSize);
        QFETCH(bool, heldInput);
        QFETCH(int, result);
        QFETCH(int, luma);
        QFETCH(QString, logged);

        MessageLog log;
        ScriptedTransform transform;
        // Feeds a black sample straight to the transform, not through transformSample, so the
        // processor holds one input.
        if (heldInput) {
            QCOMPARE(transform.processInput(0, solidSample(0xFF000000), 0), kOk);
            transform.notAcceptingAnswers = 0;
        }
        transform.notAcceptingAnswers = notAccepting;
        transform.alwaysNeedMoreInput = needMore;
        transform.callerProvidesSamples = callerSample;
        transform.outputSizeZero = zeroSize;

        std::shared_ptr<MediaSample> output;
        // The input is always white; rows differ only in how the scripted transform answers.
        QCOMPARE(ScreenRecorderImpl::transformSample(&transform, 0, 0, solidSample(0xFFFFFFFF), &output), result);
        if (luma < 0) {
            QVERIFY(!output);
        } else {
            QVERIFY(output);
            // The expected luma may differ by up to 2 through conversion rounding.
            QVERIFY2(qAbs(lumaOf(output) - luma) <= 2, qPrintable(QString::number(lumaOf(output))));
        }
        if (!logged.isEmpty())
            QVERIFY2(log.contains(logged), qPrintable(log.messages().join('\n')));
        // None of these paths may log the message reserved for a failing input, which
        // transformSampleReportsInputFailure expects.
        QVERIFY(!log.contains(QStringLiteral("IMFTransform::ProcessInput #1")));
    }

    void transformSampleReportsInputFailure()
    {
        MessageLog log;
        ScriptedTransform transform;
        // A hard input error is returned unchanged and logged with its system text.
        transform.inputError = kInvalidArg;
        std::shared_ptr<MediaSample> output;
        QCOMPARE(ScreenRecorderImpl::transformSample(&transform, 0, 0, solidSample(0xFFFFFFFF), &output), kInvalidArg);
        QVERIFY(log.contains(QStringLiteral("IMFTransform::ProcessInput #1 failed: The parameter is incorrect. (0x80070057)")));
        // A null input sample is refused with kPointer.
        QCOMPARE(ScreenRecorderImpl::transformSample(&transform, 0, 0, nullptr, &output), kPointer);
    }
};

OSPRAY_TEST_MAIN(TestScreenRecorder)

#include "tst_screenrecorder.moc"
