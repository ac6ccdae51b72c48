// Decoding on workers against decoding in order: the same server streams,
// whole and in random pieces, must give the same framebuffer after every
// update, the same messages back, and the same failure with the same log.
#include "EngineTestSupport.h"
#include "TestMain.h"
#include "TightStreamBuilder.h"

#include <QtTest>

#include <atomic>
#include <thread>

using namespace enginetest;

namespace {

constexpr int kWidth = 256;
constexpr int kHeight = 192;

QVector<quint32> image(int w, int h, int seed)
{
    QVector<quint32> rgb(w * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            rgb[y * w + x] = quint32(((x * 3 + seed * 40) & 0xFF) << 16 | ((y * 5 + seed * 17) & 0xFF) << 8
                                     | (((x ^ y) + seed * 29) & 0xFF));
    return rgb;
}

QByteArray update(const QList<QByteArray> &rects, int count = -1)
{
    return RfbMessages::framebufferUpdateHeader(quint16(count < 0 ? rects.size() : count)) + rects.join();
}

QByteArray jpeg(TightStreamBuilder &b, int x, int y, int w, int h, int seed, int resetMask = 0)
{
    return b.jpeg(x, y, w, h, image(w, h, seed), 75, resetMask);
}

// A JPEG rectangle whose image is twice as high as the rectangle.
QByteArray corruptJpeg(int x, int y, int w, int h)
{
    const QByteArray data = TightStreamBuilder::encodeJpeg(w, 2 * h, image(w, 2 * h, 9), 75);
    return TightStreamBuilder::header(x, y, w, h) + char(0x90) + TightStreamBuilder::compactLength(data.size()) + data;
}

// Logged warnings and worse, in order: the failure text among them.
QStringList gLog;
void keepWarnings(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        gLog << text;
}

struct Outcome
{
    QList<QByteArray> frames; // the framebuffer after each completed update
    QList<QByteArray> sent;
    bool failed = false;
    QString failure;
    QStringList log;
};

Outcome play(const QList<QByteArray> &updates, int workers, int piece, qint64 minParallelPixels)
{
    Engine e;
    e.handler.setDecodeWorkers(workers);
    e.handler.setMinParallelPixels(minParallelPixels);
    Outcome out;
    QObject::connect(&e.handler, &RfbEngine::signalUpdateCompleted, [&] {
        QMutexLocker locker(&e.frameBuffer.lock);
        out.frames << QByteArray(reinterpret_cast<const char *>(e.frameBuffer.pixels), int(e.frameBuffer.byteCount()));
    });
    feed(e.handler, serverHandshake(kWidth, kHeight), 0);
    gLog.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepWarnings);
    quint32 seed = 7;
    for (const QByteArray &bytes : updates)
        feed(e.handler, bytes, piece, seed++);
    qInstallMessageHandler(previous);
    out.sent = e.transport.messages;
    out.failed = e.handler.hasFailed();
    out.failure = e.handler.failureText();
    out.log = gLog;
    return out;
}

} // namespace

class TestRfbEngineParallel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false")); }

    void sameAsInOrder_data()
    {
        QTest::addColumn<QList<QByteArray>>("updates");
        QTest::addColumn<int>("completed");
        QTest::addColumn<bool>("fails");

        {
            // JPEG tiles between zlib rectangles of every filter, and fills.
            TightStreamBuilder b;
            QList<QByteArray> rects;
            for (int i = 0; i < 12; ++i)
                rects << jpeg(b, (i % 4) * 64, (i / 4) * 64, 64, 64, i);
            rects.insert(3, b.copy(10, 10, 30, 20, image(30, 20, 1), 0));
            rects.insert(6, b.gradient(70, 80, 40, 30, image(40, 30, 2), 2));
            rects.insert(9, b.palette(140, 130, 33, 9, {0x102030, 0xFFEEDD}, QByteArray(33 * 9, '\1'), 1));
            rects << b.fill(200, 150, 40, 30, 0x336699);
            QTest::newRow("jpeg among zlib") << QList<QByteArray>{update(rects), update({jpeg(b, 0, 0, 256, 192, 3)})}
                                             << 2 << false;
        }
        {
            // Later rectangles over earlier ones that may still be decoding.
            TightStreamBuilder b;
            QTest::newRow("overlapping") << QList<QByteArray>{update({
                jpeg(b, 0, 0, 128, 128, 1), jpeg(b, 64, 64, 128, 128, 2), b.fill(100, 100, 20, 20, 0xFF0000),
                jpeg(b, 110, 90, 40, 40, 3), b.copy(120, 0, 64, 80, image(64, 80, 4), 0),
                jpeg(b, 150, 40, 64, 64, 5), jpeg(b, 0, 0, 32, 32, 6)})} << 1 << false;
        }
        {
            // CopyRect whose source, or target, a worker is still writing.
            TightStreamBuilder b;
            QTest::newRow("copyrect") << QList<QByteArray>{
                update({jpeg(b, 0, 0, 96, 96, 1), copyRect(128, 0, 96, 96, 0, 0), jpeg(b, 0, 100, 80, 80, 2),
                        copyRect(40, 120, 80, 60, 150, 100), copyRect(10, 10, 100, 50, 0, 0),
                        jpeg(b, 160, 100, 96, 92, 3), copyRect(150, 110, 60, 60, 160, 100)}),
                update({copyRect(0, 0, 256, 96, 0, 96), jpeg(b, 0, 96, 256, 96, 4)})} << 2 << false;
        }
        {
            // A DesktopSize between JPEG rectangles re-allocates the framebuffer.
            TightStreamBuilder b;
            QTest::newRow("desktop size") << QList<QByteArray>{
                update({jpeg(b, 0, 0, 128, 96, 1), jpeg(b, 128, 96, 128, 96, 2)}),
                update({jpeg(b, 0, 0, 64, 64, 3), pseudoRect(160, 120, RfbEncoding::DesktopSize),
                        jpeg(b, 0, 0, 160, 60, 4), jpeg(b, 0, 60, 160, 60, 5)}),
                update({jpeg(b, 20, 20, 100, 80, 6)})} << 3 << false;
        }
        {
            // Stream resets in JPEG control bytes keep their place among the zlib rectangles.
            TightStreamBuilder b;
            const QByteArray before = b.copy(0, 0, 40, 40, image(40, 40, 1), 0);
            const QByteArray resetting = jpeg(b, 64, 0, 64, 64, 2, 0x1);
            const QByteArray after = b.copy(0, 64, 40, 40, image(40, 40, 3), 0);
            QTest::newRow("reset in jpeg") << QList<QByteArray>{update({before, resetting, after})} << 1 << false;
        }
        {
            // LastRect ends the update only once the workers are done.
            TightStreamBuilder b;
            QTest::newRow("last rect") << QList<QByteArray>{
                update({jpeg(b, 0, 0, 128, 192, 1), jpeg(b, 128, 0, 128, 192, 2),
                        pseudoRect(0, 0, RfbEncoding::LastRect)}, 0xFFFF),
                update({jpeg(b, 0, 0, 64, 64, 3)})} << 2 << false;
        }
        {
            // A corrupt JPEG fails the session with its own text, though
            // later rectangles (one of them failing too) were read before its worker ended.
            TightStreamBuilder b;
            QTest::newRow("failing jpeg") << QList<QByteArray>{
                update({jpeg(b, 0, 0, 64, 64, 1)}),
                update({jpeg(b, 0, 0, 128, 128, 2), corruptJpeg(128, 0, 128, 128), jpeg(b, 0, 128, 64, 64, 3),
                        b.copy(200, 150, 20, 20, image(20, 20, 4), 0), corruptJpeg(64, 128, 64, 64),
                        TightStreamBuilder::header(0, 0, 8, 8) + char(0xA0)}),
                update({jpeg(b, 0, 0, 64, 64, 5)})} << 1 << true;
        }
        {
            // A long update asks for the next one once its end is near: not
            // when a rectangle before that point failed on a worker.
            TightStreamBuilder b;
            QTest::newRow("failing jpeg in a long update") << QList<QByteArray>{
                update({jpeg(b, 0, 0, 64, 64, 1), corruptJpeg(64, 0, 64, 64),
                        b.copy(0, 64, 128, 96, TightStreamBuilder::noise(128, 96, 1), 0),
                        b.copy(128, 64, 128, 96, TightStreamBuilder::noise(128, 96, 2), 0),
                        jpeg(b, 0, 160, 64, 32, 2)})} << 0 << true;
        }
        {
            // A zlib rectangle fails in order after JPEG rectangles that decode.
            TightStreamBuilder b;
            QTest::newRow("failing zlib") << QList<QByteArray>{
                update({jpeg(b, 0, 0, 128, 128, 1), jpeg(b, 128, 0, 128, 128, 2),
                        TightStreamBuilder::header(0, 0, 40, 40) + char(0x00) + TightStreamBuilder::compactLength(4)
                            + QByteArray("\x01\x02\x03\x04", 4)})} << 0 << true;
        }
    }

    void sameAsInOrder()
    {
        QFETCH(QList<QByteArray>, updates);
        QFETCH(int, completed);
        QFETCH(bool, fails);

        const Outcome reference = play(updates, 0, 0, RfbEngine::kMinParallelPixels);
        QCOMPARE(reference.frames.size(), completed);
        QCOMPARE(reference.failed, fails);
        QCOMPARE(reference.failure.isEmpty(), !fails);
        // The images are small: with the least size lowered to one pixel,
        // every JPEG rectangle with another rectangle behind it takes a worker.
        for (qint64 minPixels : {RfbEngine::kMinParallelPixels, qint64(1)}) {
            for (int workers : {1, RfbDecodeManager::kMaxWorkers}) {
                for (int piece : {0, -300}) {
                    const Outcome o = play(updates, workers, piece, minPixels);
                    const QByteArray what = QByteArray::number(workers) + " workers, pieces " + QByteArray::number(piece)
                        + ", from " + QByteArray::number(minPixels) + " pixels";
                    QVERIFY2(o.frames.size() == reference.frames.size(), what);
                    for (int i = 0; i < o.frames.size(); ++i)
                        QVERIFY2(o.frames.at(i) == reference.frames.at(i), what + ", update " + QByteArray::number(i));
                    QVERIFY2(o.sent == reference.sent, what);
                    QVERIFY2(o.failed == reference.failed, what);
                    QCOMPARE(o.failure, reference.failure);
                    QCOMPARE(o.log, reference.log);
                }
            }
        }
    }

    // A pixel-format change (the options' 256 colours) waits for the update
    // in progress: the server time-out's first stage, due while the first
    // rectangles are still being decoded and the rest is on its way, asks
    // for a full update but leaves the framebuffer alone; the rest of the
    // update is read in the old format, and the change takes effect once the
    // update has ended.
    void formatChangeWaitsForTheUpdate_data()
    {
        QTest::addColumn<int>("workers");
        QTest::newRow("in order") << 0;
        QTest::newRow("on workers") << int(RfbDecodeManager::kMaxWorkers);
    }

    void formatChangeWaitsForTheUpdate()
    {
        QFETCH(int, workers);
        constexpr int w = 1024;
        constexpr int h = 768;
        TightStreamBuilder b;
        QList<QByteArray> first;
        for (int i = 0; i < 4; ++i)
            first << jpeg(b, (i % 2) * 512, (i / 2) * 384, 512, 384, i);
        const QByteArray rest = b.fill(100, 100, 40, 30, 0x336699) + jpeg(b, 600, 400, 64, 64, 7);
        const QByteArray head = RfbMessages::framebufferUpdateHeader(6) + first.join();

        // The picture that decoding the update without a change gives.
        Engine reference;
        feed(reference.handler, serverHandshake(w, h), 0);
        feed(reference.handler, head + rest, 0);
        QCOMPARE(reference.handler.completedUpdates(), quint64(1));
        const QImage expected = reference.image();

        Engine e;
        e.handler.setDecodeWorkers(workers);
        feed(e.handler, serverHandshake(w, h), 0);
        e.transport.clear();
        QImage beforeChange;
        QSignalSpy pause(&e.handler, &RfbEngine::signalPauseDisplaying);
        connect(&e.handler, &RfbEngine::signalPauseDisplaying, this, [&](bool stop) {
            // The view's last look at the old framebuffer.
            if (stop && beforeChange.isNull())
                beforeChange = e.image();
        });
        RfbEncodingOptions options;
        options.use256Colors = true;
        e.handler.setEncodingOptions(options);
        e.handler.slotUpdatePixelFormat();

        e.handler.slotReceiveFromVncServer(head);
        e.clock += RfbEngine::kFirstTimeout + 1;
        e.handler.slotCheckServerTimeout();
        QCOMPARE(e.transport.messages, QList<QByteArray>{RfbMessages::framebufferUpdateRequest(false, 0, 0, w, h)});
        QCOMPARE(pause.count(), 0);
        QCOMPARE(e.frameBuffer.pixelFormat, defaultPixelFormat);
        settle(2);
        feed(e.handler, rest, 0);
        QVERIFY2(!e.handler.hasFailed(), qPrintable(e.handler.failureText()));
        QCOMPARE(e.handler.completedUpdates(), quint64(1));
        QCOMPARE(differingPixels(expected, beforeChange), qint64(0));
        // Then the new format, asked for with a full update.
        QCOMPARE(e.transport.messages,
                 (QList<QByteArray>{RfbMessages::framebufferUpdateRequest(false, 0, 0, w, h),
                                    RfbMessages::setPixelFormat(pixelFormat256),
                                    RfbMessages::framebufferUpdateRequest(false, 0, 0, w, h)}));
        QCOMPARE(e.frameBuffer.pixelFormat, pixelFormat256);

        // Which the next update is read in.
        TightStreamBuilder small(pixelFormat256);
        feed(e.handler, RfbMessages::framebufferUpdateHeader(1) + small.fill(0, 0, w, h, 0xFF0000), 0);
        QVERIFY2(!e.handler.hasFailed(), qPrintable(e.handler.failureText()));
        QCOMPARE(e.handler.completedUpdates(), quint64(2));
        QCOMPARE(e.frameBuffer.pixelAt(w - 1, h - 1), small.framebufferPixel(0xFF0000));
    }

    // What has nothing to overlap is decoded on the protocol thread: the
    // only rectangle of an update completes it, and its request has left,
    // within the call that brought its bytes. A worker takes a large JPEG
    // rectangle only when another large rectangle of its update is there
    // behind it.
    void inlineUnlessWorkOverlaps_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("onWorkers");
        TightStreamBuilder b;
        QTest::newRow("the only rectangle") << update({jpeg(b, 0, 0, 256, 192, 1)}) << 0;
        QTest::newRow("ended by LastRect") << update({jpeg(b, 0, 0, 256, 192, 2),
                                                      pseudoRect(0, 0, RfbEncoding::LastRect)}, 0xFFFF) << 0;
        QTest::newRow("a fill behind") << update({jpeg(b, 0, 0, 256, 128, 3), b.fill(0, 128, 256, 64, 0x102030)})
                                       << 0;
        QTest::newRow("small rectangles") << update({jpeg(b, 0, 0, 64, 64, 4), jpeg(b, 64, 0, 64, 64, 5)}) << 0;
        QTest::newRow("a small one behind") << update({jpeg(b, 0, 0, 256, 128, 10), jpeg(b, 0, 128, 64, 64, 11)})
                                            << 0;
        QTest::newRow("a small one first") << update({jpeg(b, 0, 0, 64, 64, 8), jpeg(b, 0, 64, 256, 128, 9)}) << 0;
        QTest::newRow("large side by side") << update({jpeg(b, 0, 0, 128, 192, 6), jpeg(b, 128, 0, 128, 192, 7)})
                                            << 1;
    }

    void inlineUnlessWorkOverlaps()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, onWorkers);
        Engine e;
        QVERIFY(e.handler.decodeWorkers() > 0);
        feed(e.handler, serverHandshake(kWidth, kHeight), 0);
        e.transport.clear();
        const QList<QByteArray> request{RfbMessages::framebufferUpdateRequest(true, 0, 0, kWidth, kHeight)};
        e.handler.slotReceiveFromVncServer(bytes);
        if (QByteArray(QTest::currentDataTag()) == "the only rectangle") {
            QCOMPARE(e.handler.completedUpdates(), quint64(1));
            QVERIFY(!e.handler.hasScheduledCheck());
            QCOMPARE(e.transport.messages, request);
        }
        drain(e.handler);
        QVERIFY2(!e.handler.hasFailed(), qPrintable(e.handler.failureText()));
        QCOMPARE(e.handler.completedUpdates(), quint64(1));
        QCOMPARE(e.handler.parallelRectangles(), quint64(onWorkers));
        QCOMPARE(e.transport.messages, request);
    }

    // A rectangle that reaches past the walk ahead of the next request is
    // not waited for: the rectangles before it are decoded as its bytes come.
    void longRectangleNotWaitedFor()
    {
        Engine e;
        feed(e.handler, serverHandshake(kWidth, kHeight), 0);
        e.transport.clear();
        TightStreamBuilder b;
        const QByteArray first = b.fill(0, 0, 16, 16, 0x112233);
        const QByteArray bytes = update({first, b.copy(0, 16, 256, 176, TightStreamBuilder::noise(256, 176, 3), 0)});
        QVERIFY(bytes.size() > RfbEngine::kRequestAheadBytes);
        const int head = RfbMessages::kUpdateHeaderLength + first.size() + RfbMessages::kRectHeaderLength + 4;
        e.handler.slotReceiveFromVncServer(bytes.left(head));
        settle();
        QCOMPARE(e.frameBuffer.pixelAt(0, 0), b.framebufferPixel(0x112233));
        QVERIFY(e.transport.messages.isEmpty());
        feed(e.handler, bytes.mid(head), -4096);
        QVERIFY2(!e.handler.hasFailed(), qPrintable(e.handler.failureText()));
        QCOMPARE(e.handler.completedUpdates(), quint64(1));
        QCOMPARE(e.transport.messages,
                 QList<QByteArray>{RfbMessages::framebufferUpdateRequest(true, 0, 0, kWidth, kHeight)});
    }

    void repeatedUpdateMarksNothing_data()
    {
        QTest::addColumn<int>("workers");
        QTest::addColumn<bool>("withJpeg");
        // A JPEG block decoded in order goes straight into the framebuffer.
        QTest::newRow("in order") << 0 << false;
        QTest::newRow("on workers") << int(RfbDecodeManager::kMaxWorkers) << true;
    }

    // The server's answer to a full update request on a static screen: the
    // same pixels again change nothing in the framebuffer's dirty areas, so
    // the view has nothing to compare or paint; a real change is marked
    // alone, to its tile.
    void repeatedUpdateMarksNothing()
    {
        QFETCH(int, workers);
        QFETCH(bool, withJpeg);
        Engine e;
        e.handler.setDecodeWorkers(workers);
        e.handler.setMinParallelPixels(64 * 64);
        feed(e.handler, serverHandshake(kWidth, kHeight), 0);
        TightStreamBuilder b;
        QByteArray twoColours(64 * 64, 0), fiveColours(64 * 64, 0);
        for (int i = 0; i < 64 * 64; ++i) {
            twoColours[i] = char((i / 3 + i / 64) % 2);
            fiveColours[i] = char((i * 7 / 5 + i / 64) % 5);
        }
        const auto screen = [&] {
            // A block goes to a worker only with work of its own behind it.
            QList<QByteArray> rects{
                withJpeg ? jpeg(b, 0, 128, 128, 64, 3) : b.fill(0, 128, 128, 64, 0x405060),
                b.copy(0, 64, 64, 64, TightStreamBuilder::noise(64, 64, 1)),
                b.fill(0, 0, 256, 64, 0x336699),
                b.palette(64, 64, 64, 64, {0x000000, 0xFFFFFF}, twoColours),
                b.palette(128, 64, 64, 64, {0x101010, 0x808080, 0xFF0000, 0x00FF00, 0x0000FF}, fiveColours),
                b.gradient(192, 64, 64, 64, image(64, 64, 2)),
                b.fill(128, 128, 128, 64, 0x102030),
            };
            return update(rects);
        };
        const auto takeDirty = [&e] {
            QMutexLocker locker(&e.frameBuffer.lock);
            return e.frameBuffer.takeDirtyRectsLocked();
        };

        feed(e.handler, screen(), 0);
        QVERIFY2(!e.handler.hasFailed(), qPrintable(e.handler.failureText()));
        QCOMPARE(e.handler.completedUpdates(), quint64(1));
        QCOMPARE(takeDirty(), QVector<QRect>{QRect(0, 0, kWidth, kHeight)});
        const QImage shown = e.image();

        feed(e.handler, screen(), 0);
        QVERIFY2(!e.handler.hasFailed(), qPrintable(e.handler.failureText()));
        QCOMPARE(e.handler.completedUpdates(), quint64(2));
        if (withJpeg)
            QCOMPARE(e.handler.parallelRectangles(), quint64(2));
        QCOMPARE(takeDirty(), QVector<QRect>());
        QCOMPARE(e.image(), shown);

        // Three rows of the fill change: their tile alone is marked.
        feed(e.handler, update({b.fill(70, 20, 30, 3, 0xFF8000)}), 0);
        QCOMPARE(takeDirty(), QVector<QRect>{QRect(64, 16, 64, 8)});
        QCOMPARE(e.frameBuffer.pixelAt(70, 22), b.framebufferPixel(0xFF8000));
        QCOMPARE(e.frameBuffer.pixelAt(70, 23), b.framebufferPixel(0x336699));
    }

    // Workers really run in parallel with the protocol thread: a photo-like
    // update leaves the engine waiting for them. A reader copies the dirty
    // areas meanwhile, as the view does (a race here shows under TSan).
    void workersTakeJpeg()
    {
        TightStreamBuilder b;
        QList<QByteArray> rects;
        for (int i = 0; i < 12; ++i)
            rects << jpeg(b, (i % 4) * 64, (i / 4) * 64, 64, 64, i);
        Engine e;
        e.handler.setDecodeWorkers(2);
        e.handler.setMinParallelPixels(64 * 64);
        QCOMPARE(e.handler.decodeWorkers(), 2);
        feed(e.handler, serverHandshake(kWidth, kHeight), 0);
        std::atomic<bool> stop{false};
        quint64 sum = 0;
        std::thread reader([&] {
            while (!stop.load()) {
                QMutexLocker locker(&e.frameBuffer.lock);
                for (const QRect &r : e.frameBuffer.takeDirtyRectsLocked())
                    for (int y = r.top(); y <= r.bottom(); ++y)
                        sum += e.frameBuffer.pixelAt(r.left(), y) + e.frameBuffer.pixelAt(r.right(), y);
            }
        });
        e.handler.slotReceiveFromVncServer(update(rects) + update({copyRect(0, 0, 64, 64, 192, 128)}));
        QVERIFY(e.handler.hasScheduledCheck());
        QTRY_COMPARE(e.handler.completedUpdates(), quint64(2));
        stop = true;
        reader.join();
        QCOMPARE(e.handler.rectangleCount(RfbEncoding::Tight), quint64(12));
        QCOMPARE(e.handler.rectangleCount(RfbEncoding::CopyRect), quint64(1));
        // All but the last: nothing of its update comes behind it.
        QCOMPARE(e.handler.parallelRectangles(), quint64(11));
    }
};

OSPRAY_TEST_GUILESS_MAIN(TestRfbEngineParallel)
#include "tst_rfbengine_parallel.moc"
