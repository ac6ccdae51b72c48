// The display path without a server: the framebuffer's changed areas, the
// view's copy of them (colour tables, the two images), painting of exposed
// areas, and the refresh timer.
#include "TestMain.h"
#include "ViewTestSupport.h"

#include "platform/keyboard/FakeKeyboardGrab.h"
#include "rfb/RfbFrameBuffer.h"
#include "rfb/RfbFrameBufferImage.h"
#include "ui/view/SkvViewWidget.h"
#include "ui/view/ViewFrameCopier.h"
#include "ui/view/ViewPainter.h"

#include <QElapsedTimer>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>

#include <cstring>
#include <thread>

using namespace SkvViewer;
using namespace viewtest;

Q_DECLARE_METATYPE(QVector<QRect>)
Q_DECLARE_METATYPE(RfbPixelFormat)

namespace {

// Writes a pattern into a rectangle of a 32-bit framebuffer, as a decoder would.
void paintRect(RfbFrameBuffer &fb, const QRect &r, quint32 seed)
{
    QMutexLocker locker(&fb.lock);
    for (int y = r.top(); y <= r.bottom(); ++y) {
        quint32 *row = reinterpret_cast<quint32 *>(fb.pixels + qint64(y) * fb.bytesPerLine());
        for (int x = r.left(); x <= r.right(); ++x)
            row[x] = (seed * 2654435761u + quint32(x) * 40503u + quint32(y) * 2246822519u) & 0x00FFFFFFu;
    }
}

void update(RfbFrameBuffer &fb, const QRect &r, quint32 seed)
{
    paintRect(fb, r, seed);
    fb.markDirty(r.x(), r.y(), r.width(), r.height());
}

QVector<QRect> take(RfbFrameBuffer &fb)
{
    QMutexLocker locker(&fb.lock);
    return fb.takeDirtyRectsLocked();
}

// Writes a pattern of pixel values of any depth (32-bit ones without padding bits).
void fillRect(RfbFrameBuffer &fb, const QRect &r, quint32 seed)
{
    QMutexLocker locker(&fb.lock);
    const int bpp = fb.bytesPerPixel();
    const quint32 mask = bpp == 1 ? 0xFFu : bpp == 2 ? 0xFFFFu : 0x00FFFFFFu;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            const quint32 v = (seed * 2654435761u + quint32(x) * 40503u + quint32(y) * 2246822519u) & mask;
            std::memcpy(fb.pixels + (qint64(y) * fb.width + x) * bpp, &v, size_t(bpp)); // little-endian
        }
    }
}

// Where a widget was painted.
class PaintLog : public QObject
{
public:
    int events = 0;
    QRegion painted;
    void reset()
    {
        events = 0;
        painted = QRegion();
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            ++events;
            painted += static_cast<QPaintEvent *>(event)->region();
        }
        return false;
    }
};

// Whatever paint the view asked for, done now.
void flushPaints()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    QCoreApplication::processEvents();
}

} // namespace

class TestViewDisplay : public QObject
{
    Q_OBJECT

private slots:
    void dirtyRects_data();
    void dirtyRects();
    void dirtyAfterReinitAndRelease();

    void copiesOnlyWhatChanged();
    void heldFrameIsNotWrittenOver();
    void colourTables_data();
    void colourTables();

    void displayRect_data();
    void displayRect();
    void paintingInPiecesEqualsPaintingWhole_data();
    void paintingInPiecesEqualsPaintingWhole();
    void scaledPictureStaysExactThroughPartialUpdates_data();
    void scaledPictureStaysExactThroughPartialUpdates();

    void repeatedPixelsAreNeitherCopiedNorPainted_data();
    void repeatedPixelsAreNeitherCopiedNorPainted();
    void resumeDoesNotPostponeRefresh();
    void refreshRestsUntilAnUpdateWakesIt();
    void wakeAfterARestShowsTheUpdateAtOnce();
    void ticksWithoutChangesEmitNothing();
    void blankOnDisconnect();
};

void TestViewDisplay::dirtyRects_data()
{
    QTest::addColumn<QVector<QRect>>("marks");
    QTest::addColumn<QVector<QRect>>("expected");
    using R = QVector<QRect>;
    // 200 x 130 pixels: tiles 64 wide and 8 high, the last column 8 pixels
    // wide and the last row 2 pixels high.
    QTest::newRow("one small rectangle") << R{{10, 10, 5, 5}} << R{{0, 8, 64, 8}};
    QTest::newRow("two tiles apart") << R{{70, 0, 100, 10}, {0, 70, 10, 10}} << R{{64, 0, 128, 16}, {0, 64, 64, 16}};
    QTest::newRow("clipped at the edges, rows joined") << R{{190, 120, 100, 100}, {150, 70, 1, 1}}
                                                        << R{{128, 64, 64, 8}, {128, 120, 72, 10}};
    QTest::newRow("a column") << R{{0, 0, 1, 130}} << R{{0, 0, 64, 130}};
    QTest::newRow("outside") << R{{-10, -10, 5, 5}, {200, 0, 10, 10}, {0, 130, 10, 10}} << R{};
    QTest::newRow("wire extremes") << R{{65535, 65535, 65535, 65535}, {0, 0, 0, 0}} << R{};
    QTest::newRow("everything") << R{{0, 0, 200, 130}} << R{{0, 0, 200, 130}};
}

void TestViewDisplay::dirtyRects()
{
    QFETCH(QVector<QRect>, marks);
    QFETCH(QVector<QRect>, expected);
    RfbFrameBuffer fb;
    QVERIFY(fb.reinit(200, 130, defaultPixelFormat));
    take(fb); // the new memory counts as changed
    for (const QRect &r : marks)
        fb.markDirty(r.x(), r.y(), r.width(), r.height());
    QCOMPARE(take(fb), expected);
    QVERIFY(take(fb).isEmpty());
}

void TestViewDisplay::dirtyAfterReinitAndRelease()
{
    RfbFrameBuffer fb;
    fb.markDirty(0, 0, 10, 10); // no memory yet
    QVERIFY(take(fb).isEmpty());
    QVERIFY(fb.reinit(100, 70, defaultPixelFormat));
    QCOMPARE(take(fb), QVector<QRect>{QRect(0, 0, 100, 70)});
    QVERIFY(fb.reinit(300, 10, pixelFormat256));
    QCOMPARE(take(fb), QVector<QRect>{QRect(0, 0, 300, 10)});
    fb.markDirty(0, 0, 10, 10);
    fb.release();
    QVERIFY(take(fb).isEmpty());
    QVERIFY(!fb.reinit(0, 10, defaultPixelFormat));
    fb.markDirty(0, 0, 10, 10);
    QVERIFY(take(fb).isEmpty());
}

void TestViewDisplay::copiesOnlyWhatChanged()
{
    RfbFrameBuffer fb;
    QVERIFY(fb.reinit(200, 130, defaultPixelFormat));
    paintRect(fb, QRect(0, 0, 200, 130), 1);
    ViewFrameCopier copier;
    ViewFrameCopier::Result r = copier.refresh(fb);
    QVERIFY(r.resized);
    QCOMPARE(r.changed, QRegion(0, 0, 200, 130));
    QCOMPARE(copier.lastCopiedPixels(), quint64(200 * 130));
    QCOMPARE(copier.image(), RfbFrameBufferImage::toImage(fb));

    // A static screen costs nothing.
    for (int i = 0; i < 3; ++i) {
        r = copier.refresh(fb);
        QVERIFY(r.changed.isEmpty());
        QCOMPARE(copier.lastCopiedPixels(), quint64(0));
    }

    // The changed tiles are shown again; only their rows that differ are written.
    update(fb, QRect(70, 10, 20, 20), 2);
    r = copier.refresh(fb);
    QCOMPARE(r.changed, QRegion(64, 8, 64, 24));
    QCOMPARE(copier.lastCopiedPixels(), quint64(20 * 64));
    QCOMPARE(copier.image(), RfbFrameBufferImage::toImage(fb));

    // Changed pixels that nobody marked are not taken.
    paintRect(fb, QRect(0, 100, 10, 10), 3);
    QVERIFY(copier.refresh(fb).changed.isEmpty());
    QVERIFY(copier.image() != RfbFrameBufferImage::toImage(fb));

    // Padding byte of JPEG pixels: the image stays opaque RGB32.
    {
        QMutexLocker locker(&fb.lock);
        reinterpret_cast<quint32 *>(fb.pixels)[0] = 0xFF123456u;
        reinterpret_cast<quint32 *>(fb.pixels)[1] = 0x00123456u;
    }
    fb.markDirty(0, 0, 2, 1);
    copier.refresh(fb);
    QCOMPARE(copier.image().pixel(0, 0), 0xFF123456u);
    QCOMPARE(copier.image().pixel(1, 0), 0xFF123456u);
}

void TestViewDisplay::heldFrameIsNotWrittenOver()
{
    RfbFrameBuffer fb;
    QVERIFY(fb.reinit(256, 256, defaultPixelFormat));
    paintRect(fb, QRect(0, 0, 256, 256), 1);
    ViewFrameCopier copier;
    copier.refresh(fb);

    // The recorder keeps the frame it was handed.
    QImage held = copier.image();
    const QImage heldCopy = held.copy();
    update(fb, QRect(0, 0, 10, 10), 2);
    copier.refresh(fb);
    QCOMPARE(held, heldCopy);
    QCOMPARE(copier.image(), RfbFrameBufferImage::toImage(fb));
    QVERIFY(copier.image().constBits() != held.constBits());

    // It lets the old one go when it takes the next: the refresh returns to
    // the first image and brings both changes into it, not the whole frame.
    held = copier.image();
    update(fb, QRect(200, 200, 10, 10), 3);
    copier.refresh(fb);
    QCOMPARE(copier.image(), RfbFrameBufferImage::toImage(fb));
    QCOMPARE(copier.lastCopiedPixels(), quint64(2 * 64 * 16));
    QVERIFY(copier.image().constBits() != held.constBits());

    // Nobody holds it: the same image is written in place (the rows that
    // differ), and the second image goes.
    held = QImage();
    const uchar *bits = copier.image().constBits();
    update(fb, QRect(100, 100, 10, 10), 4);
    copier.refresh(fb);
    QCOMPARE(copier.image().constBits(), bits);
    QCOMPARE(copier.lastCopiedPixels(), quint64(10 * 64));
    QCOMPARE(copier.imageCount(), 1);
    QCOMPARE(copier.image(), RfbFrameBufferImage::toImage(fb));
}

void TestViewDisplay::colourTables_data()
{
    QTest::addColumn<int>("format"); // 8, 16
    QTest::addColumn<quint32>("pixel");
    QTest::addColumn<QRgb>("expected");
    // 8 bits: red bits 0-2, green 3-5, blue 6-7.
    QTest::newRow("8: black") << 8 << 0x00u << qRgb(0, 0, 0);
    QTest::newRow("8: white") << 8 << 0xFFu << qRgb(255, 255, 255);
    QTest::newRow("8: red 3") << 8 << 0x03u << qRgb(109, 0, 0);
    QTest::newRow("8: green 5") << 8 << (5u << 3) << qRgb(0, 182, 0);
    QTest::newRow("8: blue 2") << 8 << (2u << 6) << qRgb(0, 0, 170);
    // 16 bits: red bits 15-11, green 10-5, blue 4-0.
    QTest::newRow("16: white") << 16 << 0xFFFFu << qRgb(255, 255, 255);
    QTest::newRow("16: red 16") << 16 << (16u << 11) << qRgb(131, 0, 0);
    QTest::newRow("16: green 33") << 16 << (33u << 5) << qRgb(0, 133, 0);
    QTest::newRow("16: blue 1") << 16 << 1u << qRgb(0, 0, 8);
}

void TestViewDisplay::colourTables()
{
    QFETCH(int, format);
    QFETCH(quint32, pixel);
    QFETCH(QRgb, expected);
    const RfbPixelFormat rgb565{16, 16, 31, 63, 31, 11, 5, 0};
    RfbFrameBuffer fb;
    QVERIFY(fb.reinit(3, 2, format == 8 ? pixelFormat256 : rgb565));
    {
        QMutexLocker locker(&fb.lock);
        if (format == 8)
            fb.pixels[4] = uchar(pixel);
        else
            reinterpret_cast<quint16 *>(fb.pixels)[4] = quint16(pixel);
    }
    ViewFrameCopier copier;
    copier.refresh(fb);
    QCOMPARE(copier.image().format(), QImage::Format_RGB32);
    QCOMPARE(copier.image().pixel(1, 1), expected);
    QCOMPARE(copier.image().pixel(0, 0), qRgb(0, 0, 0));
}

void TestViewDisplay::displayRect_data()
{
    QTest::addColumn<SkvViewerFitType>("type");
    QTest::addColumn<QSize>("target");
    QTest::addColumn<QRect>("expected");
    QTest::newRow("original ignores the target") << FitToOrigin << QSize(100, 100) << QRect(0, 0, 1920, 1080);
    QTest::newRow("scaled keeps the ratio") << Scale << QSize(1280, 1000) << QRect(0, 0, 1280, 720);
    QTest::newRow("scaled to a narrower target") << Scale << QSize(1243, 700) << QRect(0, 0, 1243, 699);
    QTest::newRow("empty target") << Scale << QSize(0, 800) << QRect(0, 0, 0, 0);
}

void TestViewDisplay::displayRect()
{
    QFETCH(SkvViewerFitType, type);
    QFETCH(QSize, target);
    QFETCH(QRect, expected);
    QCOMPARE(ViewPainter::displayRect(QSize(1920, 1080), type, target), expected);
}

void TestViewDisplay::paintingInPiecesEqualsPaintingWhole_data()
{
    QTest::addColumn<QSize>("shown");
    QTest::newRow("1:1") << QSize(256, 160);
    QTest::newRow("scaled down") << QSize(173, 108);
    QTest::newRow("scaled up") << QSize(400, 250);
}

void TestViewDisplay::paintingInPiecesEqualsPaintingWhole()
{
    QFETCH(QSize, shown);
    RfbFrameBuffer fb;
    QVERIFY(fb.reinit(256, 160, defaultPixelFormat));
    paintRect(fb, QRect(0, 0, 256, 160), 7);
    ViewFrameCopier copier;
    copier.refresh(fb);
    const QRect display(QPoint(0, 0), shown);

    QImage whole(440, 300, QImage::Format_RGB32);
    whole.fill(Qt::black);
    {
        QPainter p(&whole);
        ViewPainter::paint(p, copier.image(), display, QRegion(whole.rect()));
    }
    // An update of two separate image areas repaints just their view areas;
    // painted over a stale picture, the result is the same as a full paint.
    QImage pieces(440, 300, QImage::Format_RGB32);
    pieces.fill(Qt::black);
    {
        QPainter p(&pieces);
        ViewPainter::paint(p, copier.image(), display, QRegion(whole.rect()));
    }
    const QRegion changedImage = QRegion(0, 0, 64, 64) + QRegion(128, 64, 128, 96);
    const QRegion exposed = ViewPainter::viewRegion(changedImage, copier.image().size(), display);
    QVERIFY(!exposed.isEmpty());
    QVERIFY(display.contains(exposed.boundingRect()));
    {
        QPainter p(&pieces);
        for (const QRect &r : exposed)
            p.fillRect(r, Qt::magenta);
    }
    for (const QRect &r : exposed) {
        QPainter p(&pieces);
        ViewPainter::paint(p, copier.image(), display, QRegion(r));
    }
    // Each shown pixel comes from the image alone, whichever area is painted.
    QCOMPARE(maxChannelDifference(pieces, whole), 0);
    // Nothing is painted outside the image's area.
    QCOMPARE(whole.pixel(display.width() + 1, 0), qRgb(0, 0, 0));
}

void TestViewDisplay::scaledPictureStaysExactThroughPartialUpdates_data()
{
    QTest::addColumn<QSize>("shown");
    QTest::addColumn<bool>("held");
    QTest::newRow("scaled down") << QSize(176, 110) << false;
    QTest::newRow("scaled down, frame held") << QSize(176, 110) << true;
    QTest::newRow("scaled up") << QSize(400, 250) << false;
    QTest::newRow("large, scaled in bands") << QSize(1280, 720) << true;
}

// The view keeps its picture scaled and brings it up to date where the image
// changes: after partial updates, at the edges too, the window shows what a
// whole paint of the final image shows, pixel for pixel, and an update
// repaints only its part.
void TestViewDisplay::scaledPictureStaysExactThroughPartialUpdates()
{
    QFETCH(QSize, shown);
    QFETCH(bool, held);
    SkvViewWidget view(nullptr, nullptr, std::make_unique<platform::FakeKeyboardGrab>());
    PaintLog log;
    view.installEventFilter(&log);
    QImage kept;
    connect(&view, &SkvViewWidget::sigClientFrame, &view, [&kept, held](const QImage &f) {
        if (held)
            kept = f;
    });
    RfbFrameBuffer &fb = *view.frameBuffer();
    const QSize imageSize = shown.width() > 1000 ? QSize(1920, 1080) : QSize(256, 160);
    QVERIFY(fb.reinit(imageSize.width(), imageSize.height(), defaultPixelFormat));
    update(fb, QRect(QPoint(0, 0), imageSize), 1);
    view.setFitType(Scale, shown.width(), shown.height());
    view.resize(shown);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.slotRefreshBuffer();
    flushPaints();
    const QRect display = view.displayRect();
    QCOMPARE(display.size(), shown);

    const QRect changes[] = {QRect(0, 0, 10, 10), QRect(100, 40, 70, 30), QRect(imageSize.width() - 3, 0, 3, 160),
                             QRect(0, imageSize.height() - 1, imageSize.width(), 1), QRect(64, 64, 64, 64)};
    quint32 seed = 2;
    for (const QRect &r : changes) {
        log.reset();
        update(fb, r, seed++);
        view.slotRefreshBuffer();
        flushPaints();
        QVERIFY(log.events > 0);
        QVERIFY(log.painted != QRegion(display));
    }
    // What a whole paint of the final image shows.
    QImage expected(display.size(), QImage::Format_RGB32);
    {
        QPainter p(&expected);
        ViewPainter::paint(p, RfbFrameBufferImage::toImage(fb), display, QRegion(display));
    }
    // What the window shows now, painted by the updates above.
    const QImage onScreen =
        view.screen()->grabWindow(view.winId()).toImage().convertToFormat(QImage::Format_RGB32).copy(display);
    QCOMPARE(maxChannelDifference(onScreen, expected), 0);
}

void TestViewDisplay::repeatedPixelsAreNeitherCopiedNorPainted_data()
{
    QTest::addColumn<RfbPixelFormat>("format");
    QTest::newRow("32 bits") << defaultPixelFormat;
    QTest::newRow("16 bits") << RfbPixelFormat{16, 16, 31, 63, 31, 11, 5, 0};
    QTest::newRow("8 bits") << pixelFormat256;
}

void TestViewDisplay::repeatedPixelsAreNeitherCopiedNorPainted()
{
    QFETCH(RfbPixelFormat, format);
    SkvViewWidget view(nullptr, nullptr, std::make_unique<platform::FakeKeyboardGrab>());
    PaintLog log;
    view.installEventFilter(&log);
    // Counted, not kept: a kept frame would make the view write into a second image.
    int frames = 0;
    connect(&view, &SkvViewWidget::sigClientFrame, &view, [&frames] { ++frames; });
    RfbFrameBuffer &fb = *view.frameBuffer();
    const QRect whole(0, 0, 200, 130);
    QVERIFY(fb.reinit(whole.width(), whole.height(), format));
    fillRect(fb, whole, 1);
    view.setFitType(FitToOrigin, whole.width(), whole.height());
    view.resize(whole.size());
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.slotRefreshBuffer();
    flushPaints();
    QCOMPARE(frames, 1);
    QVERIFY(log.painted.contains(whole));

    // The whole frame again with the same pixels, as a server answers a full
    // update request on a static screen: compared, not copied, not painted.
    log.reset();
    const quint64 copied = view.copiedPixels();
    fillRect(fb, whole, 1);
    fb.markDirty(0, 0, whole.width(), whole.height());
    view.slotRefreshBuffer();
    flushPaints();
    QCOMPARE(frames, 1);
    QCOMPARE(view.copiedPixels(), copied);
    QCOMPARE(log.events, 0);

    // The same with one small change: its tiles alone are copied (the rows
    // that differ) and painted, and the picture is right.
    fillRect(fb, QRect(70, 10, 20, 20), 2);
    fb.markDirty(0, 0, whole.width(), whole.height());
    view.slotRefreshBuffer();
    flushPaints();
    QCOMPARE(frames, 2);
    QCOMPARE(view.copiedPixels() - copied, quint64(20 * 64));
    QCOMPARE(log.painted, QRegion(64, 8, 64, 24));
    const QImage expected = RfbFrameBufferImage::toImage(fb);
    QCOMPARE(view.image(), expected);
    QCOMPARE(view.grab().toImage().convertToFormat(QImage::Format_RGB32), expected);
    // Nobody else holds the frame: one image.
    QCOMPARE(view.imageCount(), 1);
}

void TestViewDisplay::resumeDoesNotPostponeRefresh()
{
    SkvViewWidget view(nullptr, nullptr, std::make_unique<platform::FakeKeyboardGrab>());
    QVERIFY(!view.isRefreshRunning()); // nothing before the first resume
    view.setDisplayPaused(false);
    QVERIFY(view.isRefreshRunning());
    // Resumes come after every update request, here every 5 ms: they must
    // not keep restarting the 25 ms refresh.
    QTimer resumes;
    resumes.setInterval(5);
    connect(&resumes, &QTimer::timeout, &view, [&view] { view.setDisplayPaused(false); });
    resumes.start();
    const quint64 before = view.refreshTicks();
    QTRY_VERIFY_WITH_TIMEOUT(view.refreshTicks() >= before + 4, 5000);
    resumes.stop();
    view.setDisplayPaused(true);
    QVERIFY(!view.isRefreshRunning());
    QVERIFY(view.isDisplayPaused());
}

void TestViewDisplay::refreshRestsUntilAnUpdateWakesIt()
{
    SkvViewWidget view(nullptr, nullptr, std::make_unique<platform::FakeKeyboardGrab>());
    QSignalSpy frames(&view, &SkvViewWidget::sigClientFrame);
    RfbFrameBuffer &fb = *view.frameBuffer();
    QVERIFY(fb.reinit(120, 90, defaultPixelFormat));
    paintRect(fb, QRect(0, 0, 120, 90), 1);
    view.setDisplayPaused(false); // the first resume
    QVERIFY(frames.wait());
    // The next tick finds nothing: the refresh rests, no timer wakes the view.
    QTRY_VERIFY(!view.isRefreshRunning());
    const quint64 ticks = view.refreshTicks();

    // Pixels written and the update finished on another thread, as the
    // engine does; a second report of it wakes nothing more.
    std::thread engine([&fb, &view] {
        update(fb, QRect(5, 5, 1, 1), 2);
        view.wakeRefresh();
        view.wakeRefresh();
    });
    engine.join();
    QVERIFY(frames.wait());
    QCOMPARE(view.image(), RfbFrameBufferImage::toImage(fb));
    QTRY_VERIFY(!view.isRefreshRunning());
    // The tick that took the change and the one that found nothing more.
    QCOMPARE(view.refreshTicks(), ticks + 2);

    // Paused, a finished update starts nothing.
    view.setDisplayPaused(true);
    update(fb, QRect(6, 6, 1, 1), 3);
    view.wakeRefresh();
    QCoreApplication::sendPostedEvents(&view, QEvent::MetaCall);
    QVERIFY(!view.isRefreshRunning());
    view.setDisplayPaused(false);
    QVERIFY(frames.wait());
}

// A refresh that has rested a whole interval shows a finished update in the
// wake-up's own turn of the event loop, not in a tick of its own later.
void TestViewDisplay::wakeAfterARestShowsTheUpdateAtOnce()
{
    SkvViewWidget view(nullptr, nullptr, std::make_unique<platform::FakeKeyboardGrab>());
    QSignalSpy frames(&view, &SkvViewWidget::sigClientFrame);
    RfbFrameBuffer &fb = *view.frameBuffer();
    QVERIFY(fb.reinit(120, 90, defaultPixelFormat));
    paintRect(fb, QRect(0, 0, 120, 90), 1);
    view.setDisplayPaused(false);
    QVERIFY(frames.wait());
    QTRY_VERIFY(!view.isRefreshRunning());
    QElapsedTimer rested;
    rested.start();
    QTRY_VERIFY(rested.hasExpired(SkvViewWidget::kRefreshInterval));

    const int shown = frames.count();
    const quint64 ticks = view.refreshTicks();
    update(fb, QRect(5, 5, 2, 2), 2);
    view.wakeRefresh();
    QCoreApplication::sendPostedEvents(&view, QEvent::MetaCall);
    QCOMPARE(frames.count(), shown + 1);
    QCOMPARE(view.refreshTicks(), ticks + 1);
    QCOMPARE(view.image(), RfbFrameBufferImage::toImage(fb));
    // The next tick, an interval later, finds nothing and rests again.
    QVERIFY(view.isRefreshRunning());
    QTRY_VERIFY(!view.isRefreshRunning());
    QCOMPARE(frames.count(), shown + 1);
}

void TestViewDisplay::ticksWithoutChangesEmitNothing()
{
    SkvViewWidget view(nullptr, nullptr, std::make_unique<platform::FakeKeyboardGrab>());
    QSignalSpy frames(&view, &SkvViewWidget::sigClientFrame);
    view.slotRefreshBuffer(); // no memory yet
    QCOMPARE(frames.count(), 0);
    RfbFrameBuffer &fb = *view.frameBuffer();
    QVERIFY(fb.reinit(120, 90, defaultPixelFormat));
    paintRect(fb, QRect(0, 0, 120, 90), 1);
    view.slotRefreshBuffer();
    QCOMPARE(frames.count(), 1);
    QCOMPARE(frames.at(0).at(0).value<QImage>(), RfbFrameBufferImage::toImage(fb));
    const quint64 copied = view.copiedPixels();
    for (int i = 0; i < 5; ++i)
        view.slotRefreshBuffer();
    QCOMPARE(frames.count(), 1);
    QCOMPARE(view.copiedPixels(), copied);
    update(fb, QRect(5, 5, 1, 1), 2);
    view.slotRefreshBuffer();
    QCOMPARE(frames.count(), 2);
    QCOMPARE(view.image(), RfbFrameBufferImage::toImage(fb));
}

void TestViewDisplay::blankOnDisconnect()
{
    SkvViewWidget view(nullptr, nullptr, std::make_unique<platform::FakeKeyboardGrab>());
    QVERIFY(view.frameBuffer()->reinit(40, 30, defaultPixelFormat));
    view.slotConnectionState(true);
    view.slotRefreshBuffer();
    QVERIFY(!view.image().isNull());
    view.slotConnectionState(false);
    QVERIFY(view.image().isNull());
    // A pause blanks it as well; the first tick after the resume takes the whole frame.
    view.slotRefreshBuffer();
    QVERIFY(!view.image().isNull());
    view.setDisplayPaused(true);
    QVERIFY(view.image().isNull());
    view.setDisplayPaused(false);
    view.slotRefreshBuffer();
    QCOMPARE(view.image().size(), QSize(40, 30));
}

OSPRAY_TEST_MAIN(TestViewDisplay)
#include "tst_viewdisplay.moc"
