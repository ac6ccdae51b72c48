/*
 * Exercises the media layer: the counted startup and shutdown of the platform, a sink writer that
 * encodes 64x48 NV12 frames to H.264 in an MP4 file, and the RGB32 to NV12 video processor. init()
 * starts the platform before each test and cleanup() shuts it down after, so a test that changes
 * the start count must leave it at one. Files are written to a temporary folder and read back with
 * Mp4Probe to count packets and measure duration. Sample times and durations are in units where
 * 666666 is one frame at 15 fps, so three frames make about 0.2 s.
 */
#include "TestMain.h"

#include "Mp4Probe.h"

#include "platform/media/MediaPlatform.h"
#include "platform/media/MediaSample.h"
#include "platform/media/MemoryBuffer.h"
#include "platform/media/SinkWriter.h"
#include "platform/media/VideoProcessor.h"
#include "platform/system/SystemErrorText.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace platform::media;

namespace {

// Progressive video at 15 fps; the average bit rate is width*height*1.5, e.g. 64x48 gives
// 3072*15/10 = 4608.
MediaType videoType(MediaType::Subtype subtype, quint32 width, quint32 height)
{
    MediaType type;
    type.setMajor(MediaType::Major::Video);
    type.setSubtype(subtype);
    type.setInterlace(MediaType::Interlace::Progressive);
    type.setFrameSize(width, height);
    type.setFrameRate(15, 1);
    type.setAverageBitRate(width * height * 15 / 10);
    return type;
}

// Returns a writer already past beginWriting, or null if any step fails. stream starts at 99 so
// that an addStream that succeeds without setting index 0 is still caught.
std::unique_ptr<SinkWriter> writerFor(const QString &path)
{
    std::unique_ptr<SinkWriter> writer;
    if (failed(SinkWriter::createFromUrl(path, nullptr, &writer)))
        return nullptr;
    quint32 stream = 99;
    if (failed(writer->addStream(videoType(MediaType::Subtype::H264, 64, 48), &stream)) || stream != 0
        || failed(writer->setInputMediaType(0, videoType(MediaType::Subtype::NV12, 64, 48)))
        || failed(writer->beginWriting()))
        return nullptr;
    return writer;
}

// 64*48*3/2 = 4608 bytes is one NV12 frame: 3072 luma bytes, then 1536 bytes of interleaved
// chroma. Filling every byte with 128 gives a mid-grey frame with neutral chroma.
std::shared_ptr<MediaSample> greySample(qint64 time)
{
    std::shared_ptr<MemoryBuffer> buffer;
    MemoryBuffer::create(64 * 48 * 3 / 2, &buffer);
    quint8 *data = nullptr;
    buffer->lock(&data, nullptr, nullptr);
    memset(data, 128, buffer->maxLength());
    buffer->unlock();
    // Marks the whole frame as valid data, after the buffer is unlocked.
    buffer->setCurrentLength(buffer->maxLength());
    std::shared_ptr<MediaSample> sample;
    MediaSample::create(&sample);
    sample->addBuffer(buffer);
    sample->setSampleTime(time);
    sample->setSampleDuration(666666);
    return sample;
}

} // namespace

class TestMediaLayer : public QObject
{
    Q_OBJECT

private:
    // Shared by every test in the class, so file names are kept distinct across tests.
    QTemporaryDir mFolder;

private slots:
    void init() { QCOMPARE(startup(), kOk); }
    void cleanup() { QCOMPARE(shutdown(), kOk); }

    // Startup nests like a counter. After two startups, one shutdown leaves the platform started
    // and the second stops it. A third shutdown, like creating a writer while stopped, returns
    // kPlatformNotInitialized.
    void startupIsCounted()
    {
        QCOMPARE(shutdown(), kOk); // undo init()
        std::unique_ptr<SinkWriter> writer;
        QCOMPARE(SinkWriter::createFromUrl(mFolder.filePath(QStringLiteral("a.mp4")), nullptr, &writer),
                 kPlatformNotInitialized);
        QCOMPARE(startup(), kOk);
        QCOMPARE(startup(), kOk);
        QCOMPARE(shutdown(), kOk);
        QVERIFY(isStarted());
        QCOMPARE(shutdown(), kOk);
        QVERIFY(!isStarted());
        QCOMPARE(shutdown(), kPlatformNotInitialized);
        // Restores the count of one that init() left, so cleanup()'s shutdown returns kOk.
        QCOMPARE(startup(), kOk); // for cleanup()
    }

    // A file name is never taken for one of FFmpeg's other protocols.
    void namesStayLocalFiles()
    {
        // The relative name resolves against the current directory, so it is switched to the
        // temporary folder and put back at the end.
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(mFolder.path()));
        auto writer = writerFor(QStringLiteral("pipe:1.mp4"));
        QVERIFY(writer);
        QCOMPARE(writer->writeSample(0, greySample(0)), kOk);
        QCOMPARE(writer->finalize(), kOk);
        // The file exists under the literal name, so the name was used as a path.
        QVERIFY(QFile::exists(mFolder.filePath(QStringLiteral("pipe:1.mp4"))));
        QVERIFY(QDir::setCurrent(previous));
    }

    void samplesNeedAdvancingTimes()
    {
        const QString path = mFolder.filePath(QStringLiteral("times.mp4"));
        auto writer = writerFor(path);
        QVERIFY(writer);
        // fresh shares the grey frame's buffer but never gets a sample time, so the writer rejects
        // it with kNoSampleTimestamp.
        std::shared_ptr<MediaSample> untimed = greySample(0);
        std::shared_ptr<MediaSample> fresh;
        MediaSample::create(&fresh);
        fresh->addBuffer(untimed->bufferByIndex(0));
        QCOMPARE(writer->writeSample(0, fresh), kNoSampleTimestamp);
        QCOMPARE(writer->writeSample(0, greySample(666666)), kOk);
        // A time equal to the last accepted one is refused, so times must strictly increase.
        QCOMPARE(writer->writeSample(0, greySample(666666)), kInvalidArg);
        // Only stream 0 was added.
        QCOMPARE(writer->writeSample(1, greySample(2 * 666666)), kInvalidStreamNumber);
        QCOMPARE(writer->writeSample(0, greySample(2 * 666666)), kOk);
        QCOMPARE(writer->finalize(), kOk);
        // A writer can be finalized once; the second call is kInvalidRequest.
        QCOMPARE(writer->finalize(), kInvalidRequest);
        // Only the two accepted samples reach the file, so rejected writes leave nothing behind.
        QCOMPARE(Mp4Probe::read(path).packets, 2);
    }

    // Encoded samples are not lost when a writer goes away unfinished;
    // a writer that never wrote leaves no file.
    void droppedWritersKeepWhatTheyWrote()
    {
        const QString written = mFolder.filePath(QStringLiteral("dropped.mp4"));
        const QString empty = mFolder.filePath(QStringLiteral("never.mp4"));
        {
            auto writer = writerFor(written);
            QVERIFY(writer);
            for (int i = 0; i < 3; ++i)
                QCOMPARE(writer->writeSample(0, greySample(i * 666666)), kOk);
            auto unused = writerFor(empty);
            QVERIFY(unused);
            // beginWriting has already created the file. Dropping a writer with no samples removes
            // it again.
            QVERIFY(QFile::exists(empty));
        }
        QVERIFY(!QFile::exists(empty));
        const Mp4Probe probe = Mp4Probe::read(written);
        QVERIFY(probe.opened);
        QCOMPARE(probe.packets, 3);
        // Three samples of 666666 units end at 1999998 units, which is 0.1999998 s, within 1e-6 of
        // 0.2.
        QVERIFY(qAbs(probe.duration - 0.2) < 1e-6);
    }

    // A full disk is reported as such, not as success.
    void fullDiskIsReported()
    {
        // On Linux, /dev/full opens normally but every write to it fails with "no space left on
        // device".
        if (!QFile::exists(QStringLiteral("/dev/full")))
            QSKIP("no /dev/full");
        const QString path = mFolder.filePath(QStringLiteral("full.mp4"));
        // The writer opens the link by its .mp4 name and writes through it to /dev/full.
        QVERIFY(QFile::link(QStringLiteral("/dev/full"), path));
        std::unique_ptr<SinkWriter> writer;
        QCOMPARE(SinkWriter::createFromUrl(path, nullptr, &writer), kOk);
        quint32 stream = 0;
        QCOMPARE(writer->addStream(videoType(MediaType::Subtype::H264, 64, 48), &stream), kOk);
        QCOMPARE(writer->setInputMediaType(0, videoType(MediaType::Subtype::NV12, 64, 48)), kOk);
        // The first write that reaches the disk fails, whichever it is.
        Result result = writer->beginWriting();
        // Stops at the first failure. finalize runs only if no earlier call reached the disk, so
        // exactly one call reports the error.
        for (int i = 0; i < 3 && succeeded(result); ++i)
            result = writer->writeSample(0, greySample(i * 666666));
        if (succeeded(result))
            result = writer->finalize();
        QCOMPARE(result, kDiskFull);
        // The failure sticks: a later finalize reports kDiskFull again.
        QCOMPARE(writer->finalize(), kDiskFull);
        QCOMPARE(platform::systemErrorText(result), QStringLiteral("There is not enough space on the disk."));
    }

    // Levels of the RGB32 to NV12 conversion, 1:1 and scaled, in both
    // ranges (BT.709).
    void videoProcessorLevels_data()
    {
        QTest::addColumn<QSize>("in");
        QTest::addColumn<QSize>("out");
        QTest::addColumn<bool>("fullRange");
        QTest::addColumn<QRgb>("colour");
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("u");
        QTest::addColumn<int>("v");
        // Worked BT.709 example, red at full range: Y = 0.2126*255 ≈ 54, Cb = 128 - 0.1146*255 ≈
        // 99, and Cr = 128 + 0.5*255 clamps to 255. Studio range maps luma to 16..235, so blue
        // gives 16 + 219*0.0722 ≈ 32.
        QTest::newRow("white, full") << QSize(8, 4) << QSize(8, 4) << true << QRgb(0xFFFFFF) << 255 << 128 << 128;
        QTest::newRow("black, full") << QSize(8, 4) << QSize(8, 4) << true << QRgb(0x000000) << 0 << 128 << 128;
        QTest::newRow("white, studio") << QSize(8, 4) << QSize(8, 4) << false << QRgb(0xFFFFFF) << 235 << 128 << 128;
        QTest::newRow("black, studio") << QSize(8, 4) << QSize(8, 4) << false << QRgb(0x000000) << 16 << 128 << 128;
        QTest::newRow("red, full") << QSize(8, 4) << QSize(8, 4) << true << QRgb(0xFF0000) << 54 << 99 << 255;
        QTest::newRow("blue, studio") << QSize(8, 4) << QSize(8, 4) << false << QRgb(0x0000FF) << 32 << 240 << 118;
        // Scaled rows shrink 16x8 to 8x4; a uniform colour must keep its levels.
        QTest::newRow("white, full, scaled") << QSize(16, 8) << QSize(8, 4) << true << QRgb(0xFFFFFF) << 255 << 128 << 128;
        QTest::newRow("red, full, scaled") << QSize(16, 8) << QSize(8, 4) << true << QRgb(0xFF0000) << 54 << 99 << 255;
    }
    void videoProcessorLevels()
    {
        QFETCH(QSize, in);
        QFETCH(QSize, out);
        QFETCH(bool, fullRange);
        QFETCH(QRgb, colour);
        QFETCH(int, y);
        QFETCH(int, u);
        QFETCH(int, v);

        std::unique_ptr<VideoProcessor> processor;
        QCOMPARE(VideoProcessor::create(&processor), kOk);
        MediaType inType = videoType(MediaType::Subtype::RGB32, quint32(in.width()), quint32(in.height()));
        MediaType outType = videoType(MediaType::Subtype::NV12, quint32(out.width()), quint32(out.height()));
        outType.setNominalRange(fullRange ? MediaType::NominalRange::Full : MediaType::NominalRange::Studio);
        QCOMPARE(processor->setInputType(0, &inType, 0), kOk);
        QCOMPARE(processor->setOutputType(0, &outType, 0), kOk);

        std::shared_ptr<MemoryBuffer> buffer;
        MemoryBuffer::create(inType.frameBytes(), &buffer);
        quint8 *data = nullptr;
        buffer->lock(&data, nullptr, nullptr);
        // Writes one 32-bit pixel per 4 bytes, each being the colour with opaque alpha in the top
        // byte.
        for (quint32 i = 0; i < inType.frameBytes() / 4; ++i)
            reinterpret_cast<quint32 *>(data)[i] = 0xFF000000u | colour;
        buffer->unlock();
        buffer->setCurrentLength(inType.frameBytes());
        std::shared_ptr<MediaSample> sample;
        MediaSample::create(&sample);
        sample->addBuffer(buffer);
        QCOMPARE(processor->processInput(0, sample, 0), kOk);
        // The processor holds a single input; a second one is refused until the output has been
        // taken.
        QCOMPARE(processor->processInput(0, sample, 0), kNotAccepting);

        Transform::OutputDataBuffer output;
        quint32 status = 1;
        QCOMPARE(processor->processOutput(0, 1, &output, &status), kOk);
        // One input yields one output; asking again returns kNeedMoreInput.
        QCOMPARE(processor->processOutput(0, 1, &output, &status), kNeedMoreInput);
        QVERIFY(output.sample);
        const quint8 *nv12 = output.sample->bufferByIndex(0)->constData();
        // NV12 stores lumaBytes Y bytes, then U,V pairs. At 8x4 that is 32 luma bytes, with the
        // first U at 32 and V at 33. The first and last Y bytes are checked so the whole luma
        // plane must be filled.
        const int lumaBytes = out.width() * out.height();
        QVERIFY2(qAbs(nv12[0] - y) <= 2 && qAbs(nv12[lumaBytes - 1] - y) <= 2, qPrintable(QString::number(nv12[0])));
        QVERIFY2(qAbs(nv12[lumaBytes] - u) <= 2, qPrintable(QString::number(nv12[lumaBytes])));
        QVERIFY2(qAbs(nv12[lumaBytes + 1] - v) <= 2, qPrintable(QString::number(nv12[lumaBytes + 1])));
    }
};

OSPRAY_TEST_MAIN(TestMediaLayer)

#include "tst_medialayer.moc"
