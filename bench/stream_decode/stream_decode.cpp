// Replays a recorded RFB session over loopback TCP to the viewer's engine and
// to libvncclient, interleaved in one run, and compares their speed:
//
//   stream_decode REC [--updates N] [--rounds N] [--timeout SECONDS]
//                     [--workers N] [--client engine|libvncclient]
//                     [--mode flood|paced|both] [--server thread|process]
//                     [--ceiling] [--cpus LIST] [--load N]
//
// REC holds the server-to-client bytes of a session from the version string
// on, as rfb-test-server --record and rfb-record-proxy write them. A server
// (a thread of this process, or with --server process rfb-replay-server
// beside this program, a process of its own for each run, as a real server
// is) answers each client's handshake with the recorded replies and, from
// the client's first FramebufferUpdateRequest on, sends the recorded
// messages up to update N (default: every complete update) in one of two
// modes:
//   flood  as fast as the client reads them; the client is timed from its
//          first request to the end of update N;
//   paced  as a real server sends them, one update per request (requests
//          that come while an update is being written merge); the client is
//          timed by the server from its first request to the request that
//          follows update N.
// Each round runs both clients in each mode, one after the other. Both
// clients must ask for the same pixel layout and Tight levels (the engine's
// defaults; libvncclient is configured from what the engine sent) and end
// with the same framebuffer. Prints per mode and client the times (min,
// median, max over the rounds), the ratios of libvncclient's time over the
// engine's, and last the median ratio of the paced mode (of the flood mode
// when only that runs):
//   stream-vs-libvncclient <ratio>
// A run's CPU time and page faults are the client thread's, from its
// connection to the end of the last update: on a busy machine the CPU time
// ratio is the steadier figure (with workers the engine's figure leaves
// theirs out). With --server process a line gives the whole process's CPU
// time and context switches per run as well: the engine's with its decoding
// workers and what handing work to them costs.
// --workers sets the engine's decoding workers (0: everything decoded in
// order on its own thread; default: the engine's own default).
// --client runs one client alone (for profiling); libvncclient is then set up
// from an untimed engine session first. --mode runs one mode only (default:
// both). Exit status 0 when every run completed with equal framebuffers.
// Paced, the server also sums the time from the last byte of each update it
// wrote to the request that follows (the client's share of the paced time;
// the rest is the server's and the loopback's). --ceiling adds to each paced
// round a client that only reads and asks (ReaderClientRun.h): its time is
// the floor of any client that asks once an update is whole, and
// libvncclient's time over it the ceiling of the ratio.
// --cpus LIST runs every thread of this program, and the replay server's
// process, on those CPUs only (taskset's list, e.g. 6,7); --load N starts N
// busy loops on the same CPUs (on any CPU without --cpus) for the rounds,
// as other work on the machine would be: every hop between threads or
// processes then waits for a scheduler slice.
#include "CpuLoad.h"
#include "LibvncClientRun.h"
#include "ReaderClientRun.h"
#include "RecordedSession.h"
#include "ReplayProcess.h"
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

#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace SkvViewer;
using namespace streambench;

namespace {

void usage()
{
    std::fprintf(stderr, "usage: stream_decode REC [--updates N] [--rounds N] [--timeout SECONDS]\n"
                         "                     [--workers N] [--client engine|libvncclient]\n"
                         "                     [--mode flood|paced|both] [--server thread|process]\n"
                         "                     [--ceiling] [--cpus LIST] [--load N]\n");
}

// The engine's debug lines are not part of what is measured.
void quietMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

enum class Clients { Both, Engine, Libvncclient };

// The whole process's CPU time and context switches: with the server in a
// process of its own and the busy loops in theirs, a client's threads.
struct ProcessUsage
{
    double cpuSeconds = 0;
    long switches = 0;

    static ProcessUsage now()
    {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        ProcessUsage u;
        u.cpuSeconds = double(usage.ru_utime.tv_sec) + usage.ru_utime.tv_usec / 1e6 + double(usage.ru_stime.tv_sec)
            + usage.ru_stime.tv_usec / 1e6;
        u.switches = usage.ru_nvcsw + usage.ru_nivcsw;
        return u;
    }
    ProcessUsage since(const ProcessUsage &start) const
    {
        return { cpuSeconds - start.cpuSeconds, switches - start.switches };
    }
};

// The server of each run: the thread of this process, or one session of
// rfb-replay-server in a process of its own.
class Serving
{
public:
    Serving(ReplayServer &thread, ReplayProcess *process)
        : mThread(thread)
        , mProcess(process)
    {
    }
    bool start(size_t updates, std::chrono::milliseconds timeout, Pacing pacing, std::string *error)
    {
        if (mProcess)
            return mProcess->start(updates, timeout, pacing, error);
        mThread.start(updates, timeout, pacing);
        return true;
    }
    uint16_t port() const { return mProcess ? mProcess->port() : mThread.port(); }
    bool ended() { return mProcess ? mProcess->ended() : mThread.ended(); }
    ServedSession wait() { return mProcess ? mProcess->wait() : mThread.wait(); }

private:
    ReplayServer &mThread;
    ReplayProcess *mProcess;
};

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
    ProcessUsage process;
    quint64 parallelRectangles = 0;
};

// The final framebuffer is shown to `inspect` before the engine goes.
// workers < 0 keeps the engine's default. With `serverEnded` (paced) the
// engine runs on after its last update until the server has seen the
// request that follows it.
EngineResult runEngine(uint16_t port, quint64 updates, int timeoutMs, int workers, const FrameInspector &inspect,
                       const std::function<bool()> &serverEnded)
{
    EngineResult result;
    const long faultsAtStart = threadMinorFaults();
    const double cpuAtStart = threadCpuSeconds();
    const ProcessUsage processAtStart = ProcessUsage::now();
    RfbFrameBuffer frameBuffer;
    RfbEngine engine(&frameBuffer);
    if (workers >= 0)
        engine.setDecodeWorkers(workers);
    RfbTcpTransport transport;
    transport.attach(&engine);

    QEventLoop loop;
    bool finished = false;
    // Looks for the server's end only once the engine is done: nothing of it is timed.
    QTimer endPoll;
    endPoll.setInterval(1);
    QObject::connect(&endPoll, &QTimer::timeout, &loop, [&] {
        if (serverEnded())
            loop.quit();
    });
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
            result.process = ProcessUsage::now().since(processAtStart);
            result.parallelRectangles = engine.parallelRectangles();
            finished = true;
            if (serverEnded)
                endPoll.start();
            else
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
    transport.abort();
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
    std::printf("  %-13s ms min %.1f median %.1f max %.1f (Mpixels/s median %.1f; a run's CPU %.1f ms, %.0f page "
                "faults)\n",
                name, *std::min_element(seconds.begin(), seconds.end()) * 1000, median(seconds) * 1000,
                *std::max_element(seconds.begin(), seconds.end()) * 1000, median(mpixels), median(cpu) * 1000,
                median(faults));
}

enum Mode { Flood = 0, Paced = 1 };
const char *const kModeNames[] = {"flood", "paced"};

// One mode's measurements over the rounds.
struct ModeResults
{
    std::vector<double> engineSeconds, vncSeconds, engineRate, vncRate, ratios;
    std::vector<double> engineFaults, vncFaults, engineCpu, vncCpu;
    // The whole process per run (the engine with its decoding workers).
    std::vector<double> engineProcessCpu, vncProcessCpu, engineSwitches, vncSwitches;
    // Paced: the clients' share of the time, and the reading client's time.
    std::vector<double> engineWait, vncWait, readerSeconds, readerWait, ceilings;
    uint64_t engineRequests = 0, engineMerged = 0, vncRequests = 0, vncMerged = 0;
    uint64_t engineParallel = 0;
};

bool sameRequests(const ServedSession &a, const ServedSession &b, bool byteOrderMatters, std::string *why)
{
    if (!a.pixelFormatSet || !b.pixelFormatSet || !a.pixelFormat.sameLayout(b.pixelFormat, byteOrderMatters)) {
        *why = "pixel formats differ: " + a.pixelFormat.describe() + " / " + b.pixelFormat.describe();
        return false;
    }
    if (a.pixelEncodingNames() != b.pixelEncodingNames() || a.compressLevel() != b.compressLevel()
        || a.qualityLevel() != b.qualityLevel()) {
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
    QString modeWanted = QStringLiteral("both");
    bool serverProcess = false;
    Clients clients = Clients::Both;
    bool ceiling = false;
    CpuLoad cpuLoad;
    int loops = 0;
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
        } else if (a == QLatin1String("--mode") && i + 1 < args.size()) {
            modeWanted = args.at(++i);
            ok = modeWanted == QLatin1String("flood") || modeWanted == QLatin1String("paced")
                || modeWanted == QLatin1String("both");
        }
        else if (a == QLatin1String("--server") && i + 1 < args.size()) {
            const QString where = args.at(++i);
            ok = where == QLatin1String("thread") || where == QLatin1String("process");
            serverProcess = where == QLatin1String("process");
        } else if (a == QLatin1String("--ceiling"))
            ceiling = true;
        else if (a == QLatin1String("--cpus") && i + 1 < args.size()) {
            std::string why;
            if (!cpuLoad.parse(args.at(++i).toStdString(), &why)) {
                std::fprintf(stderr, "stream_decode: %s\n", why.c_str());
                return 2;
            }
        } else if (a == QLatin1String("--load") && i + 1 < args.size()) {
            loops = args.at(++i).toInt(&ok);
            ok = ok && loops >= 0 && loops <= 64;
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

    std::string error;
    // Before any thread of the engine's, the server's or libvncclient's starts.
    if (!cpuLoad.pin(&error)) {
        std::fprintf(stderr, "stream_decode: %s\n", error.c_str());
        return 1;
    }
    RecordedSession session;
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
    std::printf("rectangles: %s\n", kinds.describe().c_str());

    {
        RfbFrameBuffer unused;
        RfbEngine probe(&unused);
        if (workers >= 0)
            probe.setDecodeWorkers(workers);
        std::printf("engine: %d decoding workers\n", probe.decodeWorkers());
    }

    ReplayServer serverThread(session);
    if (!serverThread.listen(&error)) {
        std::fprintf(stderr, "stream_decode: %s\n", error.c_str());
        return 1;
    }
    std::unique_ptr<ReplayProcess> serverProcessRun;
    if (serverProcess) {
        const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/rfb-replay-server");
        if (!QFileInfo(program).isExecutable()) {
            std::fprintf(stderr, "stream_decode: %s is missing (build the target rfb-replay-server)\n",
                         qPrintable(program));
            return 1;
        }
        serverProcessRun = std::make_unique<ReplayProcess>(program.toStdString(), path.toStdString());
    }
    Serving server(serverThread, serverProcessRun.get());
    std::printf("server: %s\n", serverProcess ? "rfb-replay-server, a process of its own for each run"
                                              : "a thread of this process");
    const auto timeout = std::chrono::milliseconds(timeoutSeconds * 1000);

    Frame reference;
    uint32_t colourMask = 0;
    ServedSession engineRequests;
    LibvncClientConfig vncConfig;
    bool negotiated = false;
    std::array<ModeResults, 2> results;

    // Both return the seconds from the first request to the end of the last
    // update (flood) or to the request after it (paced), or a negative value
    // after printing why the run failed. Round 0 is the untimed set-up run.
    auto engineRun = [&](int round, Mode mode) -> double {
        ModeResults &m = results[mode];
        std::string why;
        if (!server.start(updates, timeout, mode == Paced ? Pacing::Paced : Pacing::Flood, &why)) {
            std::fprintf(stderr, "stream_decode: engine, %s round %d: %s\n", kModeNames[mode], round, why.c_str());
            return -1;
        }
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
        std::function<bool()> serverEnded;
        if (mode == Paced)
            serverEnded = [&server] { return server.ended(); };
        const EngineResult e =
            runEngine(server.port(), updates, timeoutSeconds * 1000, workers, inspect, serverEnded);
        const ServedSession es = server.wait();
        if (!e.ok || !es.ok) {
            std::fprintf(stderr, "stream_decode: engine, %s round %d: %s\n", kModeNames[mode], round,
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
            vncConfig.bigEndian = pf.bigEndian != 0;
            vncConfig.redShift = pf.redShift;
            vncConfig.greenShift = pf.greenShift;
            vncConfig.blueShift = pf.blueShift;
            vncConfig.encodings = es.pixelEncodingNames();
            vncConfig.byteOrderMatters = session.byteOrderMatters;
            vncConfig.compressLevel = es.compressLevel();
            vncConfig.qualityLevel = es.qualityLevel();
            colourMask = uint32_t(pf.redMax) << pf.redShift | uint32_t(pf.greenMax) << pf.greenShift
                | uint32_t(pf.blueMax) << pf.blueShift;
            negotiated = true;
            std::printf("negotiated: %s; %s\n", pf.describe().c_str(), es.describeEncodings().c_str());
        } else {
            if (diff != 0) {
                std::fprintf(stderr, "stream_decode: engine, %s round %d: %lld pixels differ from its first run%s\n",
                             kModeNames[mode], round, static_cast<long long>(diff), diff < 0 ? " (size)" : "");
                return -1;
            }
        }
        if (round > 0) {
            m.engineFaults.push_back(double(e.minorFaults));
            m.engineCpu.push_back(e.cpuSeconds);
            m.engineProcessCpu.push_back(e.process.cpuSeconds);
            m.engineSwitches.push_back(double(e.process.switches));
            m.engineRequests += es.requests;
            m.engineMerged += es.mergedRequests;
            m.engineParallel += e.parallelRectangles;
            if (mode == Paced)
                m.engineWait.push_back(std::chrono::duration<double>(es.clientWait).count());
        }
        if (mode == Paced)
            return es.pacedSeconds();
        return std::chrono::duration<double>(e.finished - es.firstRequest).count();
    };
    auto libvncRun = [&](int round, Mode mode) -> double {
        ModeResults &m = results[mode];
        std::string why;
        if (!server.start(updates, timeout, mode == Paced ? Pacing::Paced : Pacing::Flood, &why)) {
            std::fprintf(stderr, "stream_decode: libvncclient, %s round %d: %s\n", kModeNames[mode], round,
                         why.c_str());
            return -1;
        }
        qint64 diff = 0;
        const ProcessUsage processAtStart = ProcessUsage::now();
        const LibvncClientResult v =
            runLibvncClient(server.port(), vncConfig, updates, [&](int width, int height, const uint32_t *pixels) {
                diff = differingPixels(reference, width, height, pixels, colourMask);
            });
        const ProcessUsage process = ProcessUsage::now().since(processAtStart);
        const ServedSession vs = server.wait();
        if (!v.ok || !vs.ok) {
            std::fprintf(stderr, "stream_decode: libvncclient, %s round %d: %s\n", kModeNames[mode], round,
                         !v.error.empty() ? v.error.c_str() : vs.error.c_str());
            return -1;
        }
        if (!sameRequests(engineRequests, vs, session.byteOrderMatters, &why)) {
            std::fprintf(stderr, "stream_decode: libvncclient did not ask for what the engine asked for: %s\n",
                         why.c_str());
            return -1;
        }
        if (diff != 0) {
            std::fprintf(stderr, "stream_decode: %s round %d: libvncclient's framebuffer differs from the engine's in "
                                 "%lld pixels%s\n",
                         kModeNames[mode], round, static_cast<long long>(diff), diff < 0 ? " (size)" : "");
            return -1;
        }
        m.vncFaults.push_back(double(v.minorFaults));
        m.vncCpu.push_back(v.cpuSeconds);
        m.vncProcessCpu.push_back(process.cpuSeconds);
        m.vncSwitches.push_back(double(process.switches));
        m.vncRequests += vs.requests;
        m.vncMerged += vs.mergedRequests;
        if (mode == Paced) {
            m.vncWait.push_back(std::chrono::duration<double>(vs.clientWait).count());
            return vs.pacedSeconds();
        }
        return std::chrono::duration<double>(v.finished - vs.firstRequest).count();
    };

    auto readerRun = [&](int round) -> double {
        ModeResults &m = results[Paced];
        std::string why;
        if (!server.start(updates, timeout, Pacing::Paced, &why)) {
            std::fprintf(stderr, "stream_decode: reading client, round %d: %s\n", round, why.c_str());
            return -1;
        }
        const ReaderClientResult c = runReaderClient(server.port(), session, updates, timeout);
        const ServedSession cs = server.wait();
        if (!c.ok || !cs.ok) {
            std::fprintf(stderr, "stream_decode: reading client, round %d: %s\n", round,
                         !c.error.empty() ? c.error.c_str() : cs.error.c_str());
            return -1;
        }
        m.readerWait.push_back(std::chrono::duration<double>(cs.clientWait).count());
        return cs.pacedSeconds();
    };

    if (!cpuLoad.start(loops, &error)) {
        std::fprintf(stderr, "stream_decode: %s\n", error.c_str());
        return 1;
    }
    std::printf("pinning: %s\n", cpuLoad.describe().c_str());
    // libvncclient alone is set up from an untimed engine session.
    if (clients == Clients::Libvncclient && engineRun(0, Flood) < 0)
        return 1;
    std::vector<Mode> modes;
    if (modeWanted != QLatin1String("paced"))
        modes.push_back(Flood);
    if (modeWanted != QLatin1String("flood"))
        modes.push_back(Paced);
    for (int round = 1; round <= rounds; ++round) {
        // The round's line is printed whole at its end: the first run prints what was negotiated.
        std::string line = "round " + std::to_string(round) + ":";
        char part[160];
        for (Mode mode : modes) {
            ModeResults &m = results[mode];
            double te = 0, tv = 0;
            if (clients != Clients::Libvncclient) {
                if ((te = engineRun(round, mode)) < 0)
                    return 1;
                m.engineSeconds.push_back(te);
                m.engineRate.push_back(mpixels / te);
            }
            if (clients != Clients::Engine) {
                if ((tv = libvncRun(round, mode)) < 0)
                    return 1;
                m.vncSeconds.push_back(tv);
                m.vncRate.push_back(mpixels / tv);
            }
            line += std::string(" ") + kModeNames[mode];
            if (te > 0) {
                std::snprintf(part, sizeof part, " engine %.1f ms", te * 1000);
                line += part;
            }
            if (tv > 0) {
                std::snprintf(part, sizeof part, "%s libvncclient %.1f ms", te > 0 ? "," : "", tv * 1000);
                line += part;
            }
            if (te > 0 && tv > 0) {
                m.ratios.push_back(tv / te);
                std::snprintf(part, sizeof part, ", ratio %.3f", tv / te);
                line += part;
            }
            if (mode == Paced && ceiling) {
                const double tr = readerRun(round);
                if (tr < 0)
                    return 1;
                m.readerSeconds.push_back(tr);
                std::snprintf(part, sizeof part, ", reader %.1f ms", tr * 1000);
                line += part;
                if (tv > 0) {
                    m.ceilings.push_back(tv / tr);
                    std::snprintf(part, sizeof part, " (ceiling %.3f)", tv / tr);
                    line += part;
                }
            }
            line += ";";
        }
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    }
    cpuLoad.stop();
    if (clients != Clients::Both)
        std::printf("framebuffers: equal (every round, %dx%d)\n", reference.width, reference.height);
    else
        std::printf("framebuffers: equal (engine and libvncclient, every round, %dx%d)\n", reference.width,
                    reference.height);
    for (Mode mode : modes) {
        const ModeResults &m = results[mode];
        const double runs = double(rounds);
        if (mode == Flood)
            std::printf("flood (as fast as the client reads):\n");
        else
            std::printf("paced (one update per request; requests per run: engine %.0f, libvncclient %.0f; merged: "
                        "engine %.0f, libvncclient %.0f):\n",
                        m.engineRequests / runs, m.vncRequests / runs, m.engineMerged / runs, m.vncMerged / runs);
        if (!m.engineRate.empty()) {
            printSpread("engine", m.engineRate, m.engineSeconds, m.engineCpu, m.engineFaults);
            std::printf("  engine's rectangles decoded on workers per run: %.0f\n", m.engineParallel / runs);
        }
        if (!m.vncRate.empty())
            printSpread("libvncclient", m.vncRate, m.vncSeconds, m.vncCpu, m.vncFaults);
        // A run's CPU above is the client's own thread: work handed to other
        // threads, and the hand-offs themselves, show here. With the server
        // as a thread of this process it would count too.
        if (serverProcess) {
            std::printf("  whole process per run (medians; the engine with its workers):");
            if (!m.engineProcessCpu.empty())
                std::printf(" engine CPU %.1f ms, %.0f context switches;", median(m.engineProcessCpu) * 1000,
                            median(m.engineSwitches));
            if (!m.vncProcessCpu.empty())
                std::printf(" libvncclient CPU %.1f ms, %.0f context switches", median(m.vncProcessCpu) * 1000,
                            median(m.vncSwitches));
            std::printf("\n");
        }
        if (mode == Paced) {
            // The rest of each client's time is the server's and the loopback's.
            std::printf("  the client's share (last byte of an update to the next request), ms median:");
            if (!m.engineWait.empty())
                std::printf(" engine %.1f", median(m.engineWait) * 1000);
            if (!m.vncWait.empty())
                std::printf(" libvncclient %.1f", median(m.vncWait) * 1000);
            if (!m.readerWait.empty())
                std::printf(" reader %.1f", median(m.readerWait) * 1000);
            std::printf("\n");
        }
        if (!m.readerSeconds.empty()) {
            std::printf("  reader        ms min %.1f median %.1f max %.1f (reads and asks, decodes nothing)\n",
                        *std::min_element(m.readerSeconds.begin(), m.readerSeconds.end()) * 1000,
                        median(m.readerSeconds) * 1000,
                        *std::max_element(m.readerSeconds.begin(), m.readerSeconds.end()) * 1000);
            if (!m.ceilings.empty())
                std::printf("  ceiling (libvncclient over the reader) min %.3f median %.3f max %.3f\n",
                            *std::min_element(m.ceilings.begin(), m.ceilings.end()), median(m.ceilings),
                            *std::max_element(m.ceilings.begin(), m.ceilings.end()));
        }
        if (clients != Clients::Both)
            continue;
        std::printf("  ratio min %.3f median %.3f max %.3f; best times %.3f; CPU times (medians) %.3f\n",
                    *std::min_element(m.ratios.begin(), m.ratios.end()), median(m.ratios),
                    *std::max_element(m.ratios.begin(), m.ratios.end()),
                    *std::min_element(m.vncSeconds.begin(), m.vncSeconds.end())
                        / *std::min_element(m.engineSeconds.begin(), m.engineSeconds.end()),
                    median(m.vncCpu) / median(m.engineCpu));
    }
    if (clients != Clients::Both)
        return 0;
    const Mode last = modes.back();
    for (Mode mode : modes)
        std::printf("%s: stream-vs-libvncclient %.3f\n", kModeNames[mode], median(results[mode].ratios));
    std::printf("last line: the %s mode\n", kModeNames[last]);
    std::printf("stream-vs-libvncclient %.3f\n", median(results[last].ratios));
    return 0;
}
