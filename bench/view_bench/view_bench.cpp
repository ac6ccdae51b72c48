// Feeds the RFB engine a realistic 1920x1080 Tight stream and times, apart,
// decoding an update and displaying it in the view (copying what changed,
// painting the exposed area, handing the frame on as to the recorder), in
// the Original and the Scaled fit modes, for three kinds of update:
//   static   an empty update (nothing changed)
//   change10 about 10 % of the screen: text tiles and a small photo
//   jpeg     the whole screen as JPEG tiles
//   repeat   the whole screen again, unchanged (as a server answers a full
//            update request on a static screen)
// Each line is "<case>-<mode>-<what> <value>": decode and display medians in
// ms, pixels copied and painted per update, and for the JPEG case the
// display/decode ratio; the last line is "display-vs-decode <ratio>", the larger of the
// two JPEG ratios.
// Usage: view_bench [ROUNDS] (default 40 updates per case and mode)
#include "EngineTestSupport.h"
#include "TightStreamBuilder.h"

#include "ui/view/SkvViewWidget.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QPaintEvent>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace SkvViewer;

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

quint32 lcg(quint32 &state)
{
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

QVector<quint32> photo(int w, int h, int seed)
{
    QVector<quint32> px(w * h);
    quint32 state = quint32(seed);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int n = int(lcg(state) % 24) - 12;
            const int r = int(128 + 90 * std::sin((x + seed * 37) * 0.011 + y * 0.004)) + n;
            const int g = int(120 + 80 * std::cos(y * 0.013 - x * 0.003 + seed)) + n;
            const int b = int(110 + 70 * std::sin((x + y) * 0.007)) + n;
            px[y * w + x] = quint32(std::clamp(r, 0, 255)) << 16 | quint32(std::clamp(g, 0, 255)) << 8
                | quint32(std::clamp(b, 0, 255));
        }
    }
    return px;
}

// Lines of text in two or eight colours, as a server sends UI areas.
QByteArray textTile(TightStreamBuilder &b, int x, int y, int w, int h, int n, int resetMask)
{
    quint32 state = quint32(7 + n);
    const int colours = (n % 3 == 0) ? 8 : 2;
    QVector<quint32> pal;
    for (int i = 0; i < colours; ++i)
        pal << ((0x203040u * quint32(i + 1) + quint32(n) * 0x10101u) & 0xFFFFFF);
    QByteArray indices(w * h, '\0');
    for (int yy = 0; yy < h; ++yy)
        for (int xx = 0; xx < w; ++xx) {
            const bool ink = (yy % 16) < 11 && ((xx % 9) < 2 || (yy % 16) == 5 || (lcg(state) % 11) == 0);
            indices[yy * w + xx] = char(ink ? 1 + int(lcg(state) % quint32(colours - 1)) : 0);
        }
    return b.palette(x, y, w, h, pal, indices, 1 + n % 2, resetMask);
}

QByteArray update(const QList<QByteArray> &rects)
{
    QByteArray out = RfbMessages::framebufferUpdateHeader(quint16(rects.size()));
    for (const QByteArray &r : rects)
        out += r;
    return out;
}

QByteArray jpegFrame(int seed)
{
    const QVector<quint32> scene = photo(kWidth, kHeight, seed);
    QList<QByteArray> rects;
    for (int y = 0; y < kHeight; y += 128)
        for (int x = 0; x < kWidth; x += 256) {
            const int w = std::min(256, kWidth - x), h = std::min(128, kHeight - y);
            QVector<quint32> tile(w * h);
            for (int r = 0; r < h; ++r)
                std::copy_n(scene.constData() + (y + r) * kWidth + x, w, tile.data() + r * w);
            const QByteArray data = TightStreamBuilder::encodeJpeg(w, h, tile, 80);
            rects << TightStreamBuilder::header(x, y, w, h) + char(0x90)
                    + TightStreamBuilder::compactLength(data.size()) + data;
        }
    return update(rects);
}

// 640 x 324 pixels (10 % of the screen): a window of text with a picture in it.
QByteArray change10Frame(TightStreamBuilder &b, int seed)
{
    QList<QByteArray> rects;
    const int x0 = 320 + (seed % 4) * 64, y0 = 200;
    int n = seed * 31;
    for (int y = 0; y < 324; y += 64)
        for (int x = 0; x < 640; x += 128) {
            if (x >= 384 && y >= 128 && y < 256)
                continue; // the picture's place
            rects << textTile(b, x0 + x, y0 + y, 128, std::min(64, 324 - y), n, rects.isEmpty() ? 0xF : 0);
            ++n;
        }
    rects << b.jpeg(x0 + 384, y0 + 128, 256, 128, photo(256, 128, seed), 80);
    return update(rects);
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Figures
{
    double decodeMs = 0;
    double displayMs = 0;
    double copiedPixels = 0;
    double paintedPixels = 0;
};

// Adds up the view area that paint events cover.
class PaintCounter : public QObject
{
public:
    quint64 pixels = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            for (const QRect &r : static_cast<QPaintEvent *>(event)->region())
                pixels += quint64(r.width()) * quint64(r.height());
        }
        return false;
    }
};

class Bench
{
public:
    Bench()
    {
        engine.setTransport(&transport);
        engine.beginSession();
        QObject::connect(&engine, &RfbEngine::signalSendRfbInitData, &view, &SkvViewWidget::slotUpdateRfbData);
        // The recorder keeps the last frame it was handed.
        QObject::connect(&view, &SkvViewWidget::sigClientFrame, &view, [this](const QImage &f) { held = f; });
        engine.slotReceiveFromVncServer(enginetest::serverHandshake(kWidth, kHeight));
        enginetest::settle();
        view.slotConnectionState(true);
        view.installEventFilter(&painted);
        view.show();
    }

    bool ready() const { return !engine.hasFailed() && engine.state() == RfbState::Streaming; }

    void setMode(SkvViewerFitType type, const QSize &area)
    {
        view.fitTo(type, FitInput{QSize(kWidth, kHeight), area, 15, true, QSize(16777215, 16777215)});
        view.resize(view.minimumSize());
        QApplication::processEvents();
        display(); // takes up whatever is pending
    }

    Figures run(const QList<QByteArray> &updates, int rounds)
    {
        std::vector<double> decode, show, copied, paintedArea;
        for (int i = 0; i < rounds; ++i) {
            const QByteArray &u = updates.at(i % updates.size());
            QElapsedTimer t;
            t.start();
            // A long update is decoded in slices between turns of the event loop.
            const quint64 target = engine.completedUpdates() + 1;
            engine.slotReceiveFromVncServer(u);
            while (engine.completedUpdates() < target && !engine.hasFailed())
                QCoreApplication::processEvents();
            const double decoded = t.nsecsElapsed() / 1e6;
            const quint64 before = view.copiedPixels();
            const quint64 paintedBefore = painted.pixels;
            t.restart();
            display();
            const double shown = t.nsecsElapsed() / 1e6;
            if (engine.hasFailed()) {
                std::fprintf(stderr, "decoding failed: %s\n", qPrintable(engine.failureText()));
                std::exit(1);
            }
            decode.push_back(decoded);
            show.push_back(shown);
            copied.push_back(double(view.copiedPixels() - before));
            paintedArea.push_back(double(painted.pixels - paintedBefore));
            transport.clear();
        }
        return {median(decode), median(show), median(copied), median(paintedArea)};
    }

private:
    // One refresh tick and the paint it asks for.
    void display()
    {
        view.slotRefreshBuffer();
        QApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        QApplication::sendPostedEvents(&view, QEvent::UpdateRequest);
    }

    enginetest::RecordingTransport transport;
    SkvViewWidget view;
    RfbEngine engine{view.frameBuffer()};
    QImage held;
    PaintCounter painted;
};

} // namespace

int main(int argc, char **argv)
{
    // Folders of our own, and no display needed.
    QTemporaryDir folders;
    qputenv("XDG_CONFIG_HOME", folders.path().toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", folders.path().toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\ndefault.warning=false\nrfb.decode.warning=false"));
    const int rounds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 40;

    TightStreamBuilder builder;
    const QList<QByteArray> staticUpdates{update({})};
    QList<QByteArray> change10;
    for (int i = 0; i < 4; ++i)
        change10 << change10Frame(builder, i);
    const QList<QByteArray> jpeg{jpegFrame(1), jpegFrame(2)};
    const QList<QByteArray> repeat{jpegFrame(3)};

    Bench bench;
    if (!bench.ready()) {
        std::fprintf(stderr, "the engine did not start streaming\n");
        return 1;
    }
    struct Mode
    {
        const char *name;
        SkvViewerFitType type;
        QSize area;
    };
    const Mode modes[] = {{"original", FitToOrigin, QSize(kWidth, kHeight)}, {"scaled", Scale, QSize(1280, 720)}};
    struct Case
    {
        const char *name;
        const QList<QByteArray> *updates;
    };
    const Case cases[] = {
        {"static", &staticUpdates}, {"change10", &change10}, {"jpeg", &jpeg}, {"repeat", &repeat}};

    double worstRatio = 0;
    for (const Case &c : cases) {
        for (const Mode &m : modes) {
            bench.setMode(m.type, m.area);
            bench.run(*c.updates, 3); // warm-up
            const Figures f = bench.run(*c.updates, rounds);
            std::printf("%s-%s-decode-ms %.3f\n", c.name, m.name, f.decodeMs);
            std::printf("%s-%s-display-ms %.3f\n", c.name, m.name, f.displayMs);
            std::printf("%s-%s-copied-px %.0f\n", c.name, m.name, f.copiedPixels);
            std::printf("%s-%s-painted-px %.0f\n", c.name, m.name, f.paintedPixels);
            if (c.updates == &jpeg) {
                const double ratio = f.decodeMs > 0 ? f.displayMs / f.decodeMs : 0;
                std::printf("%s-%s-ratio %.3f\n", c.name, m.name, ratio);
                worstRatio = std::max(worstRatio, ratio);
            }
        }
    }
    std::printf("display-vs-decode %.3f\n", worstRatio);
    return 0;
}
