// Replays a recorded RFB session over loopback TCP to the viewer's engine and
// to libvncclient, interleaved in one run, and compares their speed:
//
//   stream_decode REC [--updates N] [--rounds N] [--timeout SECONDS]
//                     [--workers N] [--client engine|libvncclient]
//
// REC holds the server-to-client bytes of a session from the version string
// on, as rfb-test-server --record writes them. A server thread answers each
// client's handshake with the recorded replies and, from the client's first
// FramebufferUpdateRequest on, sends the recorded messages up to update N
// (default: every complete update) as fast as the client reads them. Each
// client is timed from that first request to the end of update N. Both must
// ask for the same pixel layout and Tight levels (the engine's defaults;
// libvncclient is configured from what the engine sent) and end with the
// same framebuffer. Prints per-client Mpixels/s (min, median, max over the
// rounds) and last the median over the rounds of libvncclient's time over
// the engine's:
//   stream-vs-libvncclient <ratio>
// A run's CPU time and page faults are the client thread's, from its
// connection to the end of the last update: on a busy machine the CPU time
// ratio is the steadier figure (with workers the engine's figure leaves
// theirs out).
// --workers sets the engine's decoding workers (0: everything decoded in
// order on its own thread; default: the engine's own default).
// --client runs one client alone (for profiling); libvncclient is then set up
// from an untimed engine session first. Exit status 0 when every run
// completed with equal framebuffers.
#include "LibvncClientRun.h"
#include "RecordedSession.h"
#include "ReplayServer.h"

#include "rfb/RfbEngine.h"
#include "rfb/RfbFrameBuffer.h"
#include "rfb/RfbTcpTransport.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QMutexLocker>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace SkvViewer;
using namespace streambench;

namespace {

void usage()
{
    std::fprintf(stderr, "usage: stream_decode REC [--updates N] [--rounds N] [--timeout SECONDS]\n"
                         "                     [--workers N] [--client engine|libvncclient]\n");
}

// The engine's debug lines are not part of what is measured.
void quietMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

enum class Clients { Both, Engine, Libvncclient };

struct Frame
{
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
};

struct EngineResult
{
    bool ok = false;
    std::string error;
    Clock::time_point finished;
    long minorFaults = 0;
    double cpuSeconds = 0;
};

// The final framebuffer is shown to `inspect` before the engine goes.
// workers < 0 keeps the engine's default.
EngineResult runEngine(uint16_t port, quint64 updates, int timeoutMs, int workers, const FrameInspector &inspect)
{
    EngineResult result;
    const long faultsAtStart = threadMinorFaults();
    const double cpuAtStart = threadCpuSeconds();
    RfbFrameBuffer frameBuffer;
    RfbEngine engine(&frameBuffer);
    if (workers >= 0)
        engine.setDecodeWorkers(workers);
    RfbTcpTransport transport;
    transport.attach(&engine);

    QEventLoop loop;
    bool finished = false;
    auto stop = [&](const std::string &why) {
        if (finished || !result.error.empty())
            return;
        result.error = why;
        loop.quit();
    };
    QObject::connect(&engine, &RfbEngine::signalUpdateCompleted, &loop, [&](quint64 count) {
        if (!finished && result.error.empty() && count >= quint64(updates)) {
            result.finished = Clock::now();
            result.minorFaults = threadMinorFaults() - faultsAtStart;
            result.cpuSeconds = threadCpuSeconds() - cpuAtStart;
            finished = true;
            loop.quit();
        }
    });
    QObject::connect(&engine, &RfbEngine::signalReConnect, &loop, [&] {
        stop(engine.hasFailed() ? engine.failureText().toStdString() : "the engine gave up on the server");
    });
    QObject::connect(&transport, &RfbTcpTransport::errorOccurred, &loop,
                     [&](const QString &message) { stop("connection: " + message.toStdString()); });
    QTimer::singleShot(timeoutMs, &loop, [&] {
        stop("time-out after " + std::to_string(engine.completedUpdates()) + " updates");
    });
    transport.connectToServer(QStringLiteral("127.0.0.1"), port);
    loop.exec();

    if (finished) {
        // The decoders release the framebuffer with the engine: look at it first.
        QMutexLocker locker(&frameBuffer.lock);
        if (frameBuffer.allocated && frameBuffer.bytesPerPixel() == 4) {
            inspect(frameBuffer.width, frameBuffer.height, reinterpret_cast<const uint32_t *>(frameBuffer.pixels));
            result.ok = true;
        } else {
            result.error = "the engine's framebuffer is not 32-bit";
        }
    }
    transport.socket()->abort();
    return result;
}

// Pixels that differ in the colour bits (the padding byte is the writer's
// own: libjpeg leaves 0xFF there), or -1 when the sizes differ.
qint64 differingPixels(const Frame &a, int width, int height, const uint32_t *pixels, uint32_t mask)
{
    if (a.width != width || a.height != height)
        return -1;
    qint64 count = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i)
        count += ((a.pixels[i] ^ pixels[i]) & mask) != 0;
    return count;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void printSpread(const char *name, const std::vector<double> &mpixels, const std::vector<double> &seconds,
                 const std::vector<double> &cpu, const std::vector<double> &faults)
{
    std::printf("%-13s Mpixels/s min %.1f median %.1f max %.1f (median %.1f ms; a run's CPU %.1f ms, %.0f page "
                "faults)\n",
                name, *std::min_element(mpixels.begin(), mpixels.end()), median(mpixels),
                *std::max_element(mpixels.begin(), mpixels.end()), median(seconds) * 1000, median(cpu) * 1000,
                median(faults));
}

bool sameRequests(const ServedSession &a, const ServedSession &b, std::string *why)
{
    if (!a.pixelFormatSet || !b.pixelFormatSet || !a.pixelFormat.sameLayout(b.pixelFormat)) {
        *why = "pixel formats differ: " + a.pixelFormat.describe() + " / " + b.pixelFormat.describe();
        return false;
    }
    if (a.hasEncoding(7) != b.hasEncoding(7) || a.hasEncoding(1) != b.hasEncoding(1)
        || a.compressLevel() != b.compressLevel() || a.qualityLevel() != b.qualityLevel()) {
        *why = "encodings differ: " + a.describeEncodings() + " / " + b.describeEncodings();
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    // The engine reads its encoding settings from the user's settings: run
    // with the defaults, whatever this machine's user chose.
    QTemporaryDir settingsHome;
    if (settingsHome.isValid())
        qputenv("XDG_CONFIG_HOME", settingsHome.path().toLocal8Bit());
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(quietMessages);

    const QStringList args = app.arguments().mid(1);
    QString path;
    long updatesWanted = 0;
    int rounds = 11;
    int timeoutSeconds = 60;
    int workers = -1;
    Clients clients = Clients::Both;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        bool ok = true;
        if (a == QLatin1String("--updates") && i + 1 < args.size())
            updatesWanted = args.at(++i).toLong(&ok);
        else if (a == QLatin1String("--rounds") && i + 1 < args.size())
            rounds = args.at(++i).toInt(&ok);
        else if (a == QLatin1String("--timeout") && i + 1 < args.size())
            timeoutSeconds = args.at(++i).toInt(&ok);
        else if (a == QLatin1String("--workers") && i + 1 < args.size()) {
            workers = args.at(++i).toInt(&ok);
            ok = ok && workers >= 0;
        } else if (a == QLatin1String("--client") && i + 1 < args.size()) {
            const QString name = args.at(++i);
            ok = name == QLatin1String("engine") || name == QLatin1String("libvncclient");
            clients = name == QLatin1String("engine") ? Clients::Engine : Clients::Libvncclient;
        }
        else if (a.startsWith(QLatin1String("--")) || !path.isEmpty())
            ok = false;
        else
            path = a;
        if (!ok || updatesWanted < 0 || rounds < 1 || timeoutSeconds < 1) {
            usage();
            return 2;
        }
    }
    if (path.isEmpty()) {
        usage();
        return 2;
    }

    RecordedSession session;
    std::string error;
    if (!session.load(path.toStdString(), &error)) {
        std::fprintf(stderr, "stream_decode: %s: %s\n", qPrintable(path), error.c_str());
        return 1;
    }
    size_t updates = session.updates.size();
    if (updatesWanted > 0 && size_t(updatesWanted) < updates)
        updates = size_t(updatesWanted);
    const double mpixels = session.pixelsUpTo(updates) / 1e6;
    const RectKinds kinds = session.kindsUpTo(updates);
    std::printf("recording: %s, RFB %d.%d, %dx%d, %zu of %zu updates, %llu rectangles, %.1f Mpixels, %.2f MB\n",
                qPrintable(QFileInfo(path).fileName()), session.major, session.minor, session.width, session.height,
                updates, session.updates.size(), static_cast<unsigned long long>(session.rectanglesUpTo(updates)),
                mpixels, (session.bodyEnd(updates) - session.bodyStart) / 1e6);
    std::printf("rectangles: jpeg %llu, palette %llu, gradient %llu, copy %llu, fill %llu, CopyRect %llu, "
                "pseudo %llu\n",
                static_cast<unsigned long long>(kinds.jpeg), static_cast<unsigned long long>(kinds.palette),
                static_cast<unsigned long long>(kinds.gradient), static_cast<unsigned long long>(kinds.copy),
                static_cast<unsigned long long>(kinds.fill), static_cast<unsigned long long>(kinds.copyRect),
                static_cast<unsigned long long>(kinds.pseudo));

    {
        RfbFrameBuffer unused;
        RfbEngine probe(&unused);
        if (workers >= 0)
            probe.setDecodeWorkers(workers);
        std::printf("engine: %d decoding workers\n", probe.decodeWorkers());
    }

    ReplayServer server(session);
    if (!server.listen(&error)) {
        std::fprintf(stderr, "stream_decode: %s\n", error.c_str());
        return 1;
    }
    const auto timeout = std::chrono::milliseconds(timeoutSeconds * 1000);

    Frame reference;
    uint32_t colourMask = 0;
    ServedSession engineRequests;
    LibvncClientConfig vncConfig;
    bool negotiated = false;
    std::vector<double> engineFaults, vncFaults, engineCpu, vncCpu;

    // Both return the seconds from the first request to the end of the last
    // update, or a negative value after printing why the run failed.
    auto engineRun = [&](int round) -> double {
        server.start(updates, timeout);
        qint64 diff = 0;
        auto inspect = [&](int width, int height, const uint32_t *pixels) {
            if (negotiated) {
                diff = differingPixels(reference, width, height, pixels, colourMask);
                return;
            }
            reference.width = width;
            reference.height = height;
            reference.pixels.assign(pixels, pixels + size_t(width) * size_t(height));
        };
        const EngineResult e = runEngine(server.port(), updates, timeoutSeconds * 1000, workers, inspect);
        const ServedSession es = server.wait();
        if (!e.ok || !es.ok) {
            std::fprintf(stderr, "stream_decode: engine, round %d: %s\n", round,
                         !e.error.empty() ? e.error.c_str() : es.error.c_str());
            return -1;
        }
        if (!negotiated) {
            engineRequests = es;
            const ClientPixelFormat &pf = es.pixelFormat;
            // The recording's Tight pixels are three bytes: the engine must have asked for such pixels.
            if (pf.bitsPerPixel != 32 || pf.depth != 24 || pf.redMax != 255 || pf.greenMax != 255 || pf.blueMax != 255
                || !pf.trueColour) {
                std::fprintf(stderr,
                             "stream_decode: the engine asked for %s; the recordings hold 32-bit depth-24 pixels\n",
                             pf.describe().c_str());
                return -1;
            }
            vncConfig.redShift = pf.redShift;
            vncConfig.greenShift = pf.greenShift;
            vncConfig.blueShift = pf.blueShift;
            vncConfig.copyRect = es.hasEncoding(1);
            vncConfig.compressLevel = es.compressLevel();
            vncConfig.qualityLevel = es.qualityLevel();
            colourMask = uint32_t(pf.redMax) << pf.redShift | uint32_t(pf.greenMax) << pf.greenShift
                | uint32_t(pf.blueMax) << pf.blueShift;
            negotiated = true;
            std::printf("negotiated: %s; %s\n", pf.describe().c_str(), es.describeEncodings().c_str());
        } else {
            if (diff != 0) {
                std::fprintf(stderr, "stream_decode: engine, round %d: %lld pixels differ from its first run%s\n",
                             round, static_cast<long long>(diff), diff < 0 ? " (size)" : "");
                return -1;
            }
        }
        if (round > 0) {
            engineFaults.push_back(double(e.minorFaults));
            engineCpu.push_back(e.cpuSeconds);
        }
        return std::chrono::duration<double>(e.finished - es.firstRequest).count();
    };
    auto libvncRun = [&](int round) -> double {
        server.start(updates, timeout);
        qint64 diff = 0;
        const LibvncClientResult v =
            runLibvncClient(server.port(), vncConfig, updates, [&](int width, int height, const uint32_t *pixels) {
                diff = differingPixels(reference, width, height, pixels, colourMask);
            });
        const ServedSession vs = server.wait();
        if (!v.ok || !vs.ok) {
            std::fprintf(stderr, "stream_decode: libvncclient, round %d: %s\n", round,
                         !v.error.empty() ? v.error.c_str() : vs.error.c_str());
            return -1;
        }
        std::string why;
        if (!sameRequests(engineRequests, vs, &why)) {
            std::fprintf(stderr, "stream_decode: libvncclient did not ask for what the engine asked for: %s\n",
                         why.c_str());
            return -1;
        }
        if (diff != 0) {
            std::fprintf(stderr, "stream_decode: round %d: libvncclient's framebuffer differs from the engine's in "
                                 "%lld pixels%s\n",
                         round, static_cast<long long>(diff), diff < 0 ? " (size)" : "");
            return -1;
        }
        vncFaults.push_back(double(v.minorFaults));
        vncCpu.push_back(v.cpuSeconds);
        return std::chrono::duration<double>(v.finished - vs.firstRequest).count();
    };

    // libvncclient alone is set up from an untimed engine session.
    if (clients == Clients::Libvncclient && engineRun(0) < 0)
        return 1;
    std::vector<double> engineSeconds, vncSeconds, engineRate, vncRate, ratios;
    for (int round = 1; round <= rounds; ++round) {
        double te = 0, tv = 0;
        if (clients != Clients::Libvncclient) {
            if ((te = engineRun(round)) < 0)
                return 1;
            engineSeconds.push_back(te);
            engineRate.push_back(mpixels / te);
        }
        if (clients != Clients::Engine) {
            if ((tv = libvncRun(round)) < 0)
                return 1;
            vncSeconds.push_back(tv);
            vncRate.push_back(mpixels / tv);
        }
        std::printf("round %d:", round);
        if (te > 0)
            std::printf(" engine %.1f ms (%.1f Mpixels/s)", te * 1000, mpixels / te);
        if (tv > 0)
            std::printf("%s libvncclient %.1f ms (%.1f Mpixels/s)", te > 0 ? "," : "", tv * 1000, mpixels / tv);
        if (te > 0 && tv > 0) {
            ratios.push_back(tv / te);
            std::printf(", ratio %.3f", tv / te);
        }
        std::printf("\n");
        std::fflush(stdout);
    }
    if (clients != Clients::Both) {
        std::printf("framebuffers: equal (every round, %dx%d)\n", reference.width, reference.height);
        if (!engineRate.empty())
            printSpread("engine", engineRate, engineSeconds, engineCpu, engineFaults);
        if (!vncRate.empty())
            printSpread("libvncclient", vncRate, vncSeconds, vncCpu, vncFaults);
        return 0;
    }

    std::printf("framebuffers: equal (engine and libvncclient, every round, %dx%d)\n", reference.width,
                reference.height);
    printSpread("engine", engineRate, engineSeconds, engineCpu, engineFaults);
    printSpread("libvncclient", vncRate, vncSeconds, vncCpu, vncFaults);
    std::printf("ratio min %.3f median %.3f max %.3f; best times %.3f; CPU times (medians) %.3f\n",
                *std::min_element(ratios.begin(), ratios.end()), median(ratios),
                *std::max_element(ratios.begin(), ratios.end()),
                *std::min_element(vncSeconds.begin(), vncSeconds.end())
                    / *std::min_element(engineSeconds.begin(), engineSeconds.end()),
                median(vncCpu) / median(engineCpu));
    std::printf("stream-vs-libvncclient %.3f\n", median(ratios));
    return 0;
}
