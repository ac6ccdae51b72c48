// Feeds 1920x1080 frames through the recorder's encoder (bottom-up copy,
// RGB32 to NV12, H.264, MP4) as fast as it takes them and prints the encoded
// frames per second; the last line is "record-realtime-factor <x>", that rate
// divided by the recording's 15 frames per second.
//
//   record_bench [--frames N] [--out FILE] [--all-cores]
//
// By default the process is pinned to one core.

#include "ui/recorder/ScreenRecorder.h"
#include "ui/recorder/ScreenRecorderImpl.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>
#include <sched.h>
#include <vector>

namespace {

// A desktop-like picture: gradients, a grid of "text" strokes, and a window
// that moves and changes from frame to frame, so the encoder sees real work.
std::vector<QImage> makeFrames(int count, int width, int height)
{
    QImage desktop(width, height, QImage::Format_RGB32);
    {
        QPainter p(&desktop);
        QLinearGradient gradient(0, 0, width, height);
        gradient.setColorAt(0, QColor(20, 60, 120));
        gradient.setColorAt(1, QColor(180, 120, 40));
        p.fillRect(desktop.rect(), gradient);
        p.fillRect(0, height - 40, width, 40, QColor(30, 30, 30));
        for (int y = 60; y < height - 80; y += 18)
            for (int x = 40; x < width / 2; x += 9)
                if (((x * 7 + y * 13) / 9) % 5)
                    p.fillRect(x, y, 6, 10, QColor(230, 230, 230));
    }
    std::vector<QImage> frames;
    for (int i = 0; i < count; ++i) {
        QImage frame = desktop.copy();
        QPainter p(&frame);
        const int x = width / 2 + (i * 23) % (width / 3);
        const int y = 100 + (i * 17) % (height / 3);
        p.fillRect(x, y, 640, 420, QColor(245, 245, 245));
        p.fillRect(x, y, 640, 28, QColor(0, 90, 180));
        for (int line = 0; line < 20; ++line)
            p.fillRect(x + 16, y + 40 + line * 18, 100 + ((i + line) * 37) % 500, 10, QColor(40, 40, 40));
        frames.push_back(frame);
    }
    return frames;
}

double processCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + t.tv_nsec / 1e9;
}

void pinToOneCore()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &allowed)) {
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(cpu, &one);
            sched_setaffinity(0, sizeof one, &one);
            return;
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int frameCount = 150;
    QString out;
    bool allCores = false;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--frames") && i + 1 < args.size())
            frameCount = args[++i].toInt();
        else if (args[i] == QLatin1String("--out") && i + 1 < args.size())
            out = args[++i];
        else if (args[i] == QLatin1String("--all-cores"))
            allCores = true;
        else {
            std::fprintf(stderr, "usage: record_bench [--frames N] [--out FILE] [--all-cores]\n");
            return 2;
        }
    }
    if (frameCount < 1) {
        std::fprintf(stderr, "--frames needs a positive number\n");
        return 2;
    }
    if (!allCores)
        pinToOneCore();

    QTemporaryDir temp;
    const QString path = out.isEmpty() ? temp.filePath(QStringLiteral("record_bench.mp4")) : QDir().absoluteFilePath(out);
    const std::vector<QImage> frames = makeFrames(24, 1920, 1080);

    ScreenRecorder recorder;
    recorder.onExternalFrame(frames[0]);
    recorder.setPath(path);

    QElapsedTimer timer;
    double seconds = 0;
    double cpuSeconds = 0;
    {
        ScreenRecorderImpl impl(&recorder);
        timer.start();
        const double cpuStart = processCpuSeconds();
        int result = impl.init();
        if (result < 0) {
            std::fprintf(stderr, "encoder set-up failed: 0x%08X\n", unsigned(result));
            return 1;
        }
        for (int i = 0; i < frameCount; ++i) {
            result = impl.processFrame(frames[size_t(i) % frames.size()]);
            if (result < 0) {
                std::fprintf(stderr, "frame %d failed: 0x%08X\n", i, unsigned(result));
                return 1;
            }
        }
        result = impl.finalize();
        seconds = timer.nsecsElapsed() / 1e9;
        cpuSeconds = processCpuSeconds() - cpuStart;
        if (result != 0) {
            std::fprintf(stderr, "finalising failed: 0x%08X\n", unsigned(result));
            return 1;
        }
    }

    // On a shared machine the wall clock also counts time the core spent on
    // other processes; pinned to one core, the CPU time is what the encoder
    // itself needs of that core.
    const double wallFps = frameCount / seconds;
    const double fps = allCores ? wallFps : frameCount / cpuSeconds;
    std::printf("frames %d, wall %.3f s, cpu %.3f s, file %lld bytes%s\n", frameCount, seconds, cpuSeconds,
                QFile(path).size(), allCores ? ", all cores" : ", one core");
    std::printf("wall-clock frames per second: %.1f\n", wallFps);
    std::printf("encoded frames per second: %.1f\n", fps);
    std::printf("record-realtime-factor %.2f\n", fps / 15.0);
    return 0;
}
