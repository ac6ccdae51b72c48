#include "ui/view/ViewBands.h"

#include <QSemaphore>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <memory>

namespace SkvViewer {

namespace {

// Less than this is done on the calling thread: handing it out would cost
// more than it saves.
constexpr qint64 kSharedPixels = 128 * 1024;

// What the threads of one job share. A pool thread that starts after the job
// is done holds this alone, never the job's own data.
struct Shared
{
    std::function<void(int)> band;
    int count = 0;
    std::atomic<int> next{0};
    QSemaphore finished;
};

void take(Shared &shared)
{
    for (int i = shared.next++; i < shared.count; i = shared.next++) {
        shared.band(i);
        shared.finished.release();
    }
}

} // namespace

void ViewBands::configure(QThreadPool &pool)
{
    pool.setMaxThreadCount(kMaxThreads - 1);
}

int ViewBands::bandCount(qint64 pixels)
{
    const int threads = std::min(kMaxThreads, QThread::idealThreadCount());
    if (threads <= 1 || pixels < kSharedPixels)
        return 1;
    // About four bands a thread, so a thread that starts late holds up little.
    return int(std::min<qint64>(threads * 4, pixels / (kSharedPixels / 8)));
}

void ViewBands::run(QThreadPool &pool, int count, const std::function<void(int)> &band)
{
    if (count <= 1) {
        if (count == 1)
            band(0);
        return;
    }
    auto shared = std::make_shared<Shared>();
    shared->count = count;
    // The job's data is reached only through a band taken before the wait
    // below ends; a late thread finds next >= count and leaves.
    shared->band = band;
    const int helpers = std::min(count - 1, std::min(kMaxThreads, QThread::idealThreadCount()) - 1);
    for (int t = 0; t < helpers; ++t)
        pool.start([shared] { take(*shared); });
    take(*shared);
    shared->finished.acquire(count);
}

} // namespace SkvViewer
