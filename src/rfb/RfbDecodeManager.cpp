#include "rfb/RfbDecodeManager.h"

#include "rfb/RfbFrameBuffer.h"

#include <QMutexLocker>
#include <QThread>

#include <algorithm>
#include <cstring>
#include <new>

namespace SkvViewer {

namespace {
// A job's buffer above this size goes back to the heap after its block;
// smaller ones are kept for the next block.
constexpr qint64 kKeptBufferBytes = 1024 * 1024;

bool meets(const RfbRect &a, const RfbRect &b)
{
    return int(a.x) < int(b.x) + int(b.width) && int(b.x) < int(a.x) + int(a.width) && int(a.y) < int(b.y) + int(b.height)
        && int(b.y) < int(a.y) + int(a.height);
}
} // namespace

struct RfbDecodeManager::Job
{
    RfbAsideDecoder::Factory decoder = nullptr;
    qint32 tag = 0;
    RfbRect rect;
    std::unique_ptr<uchar[]> bytes;
    qint64 capacity = 0;
    qint64 size = 0;
    // The decoded rectangle, copied into the framebuffer under its lock.
    std::unique_ptr<uchar[]> pixels;
    qint64 pixelCapacity = 0;
    uchar *dst = nullptr;
    qint64 stride = 0;
    RfbPixelFormat format;
    RfbFrameBuffer *frameBuffer = nullptr;
    quint64 order = 0;
};

int RfbDecodeManager::defaultWorkers()
{
    return std::clamp(QThread::idealThreadCount(), 1, kMaxWorkers);
}

RfbDecodeManager::RfbDecodeManager(std::function<void()> wake)
    : mWake(std::move(wake))
{
    mPool.setObjectName(QStringLiteral("rfb_decode"));
}

RfbDecodeManager::~RfbDecodeManager()
{
    waitForAll();
    mPool.waitForDone();
}

void RfbDecodeManager::setWorkers(int workers)
{
    workers = std::clamp(workers, 0, kMaxWorkers);
    waitForAll();
    QMutexLocker locker(&mMutex);
    if (workers == mWorkers)
        return;
    mWorkers = workers;
    mJobs.clear();
    mFreeJobs.clear();
    // Made again as jobs need them: no more run at once than there are threads.
    mPools.clear();
    for (int i = 0; i < workers * kJobsPerWorker; ++i) {
        mJobs.push_back(std::make_unique<Job>());
        mFreeJobs.push_back(mJobs.back().get());
    }
    mPool.setMaxThreadCount(std::max(workers, 1));
}

bool RfbDecodeManager::hasPending() const
{
    return mPendingCount.load() > 0;
}

bool RfbDecodeManager::canTake() const
{
    QMutexLocker locker(&mMutex);
    return !mFreeJobs.empty();
}

bool RfbDecodeManager::overlapsPending(const RfbRect &area) const
{
    if (mPendingCount.load() == 0)
        return false;
    QMutexLocker locker(&mMutex);
    return std::any_of(mPending.cbegin(), mPending.cend(), [&](const Job *job) { return meets(job->rect, area); });
}

bool RfbDecodeManager::submit(const Block &block)
{
    if (!block.decoder)
        return false;
    Job *job = nullptr;
    {
        QMutexLocker locker(&mMutex);
        if (mFreeJobs.empty() || block.size <= 0)
            return false;
        job = mFreeJobs.back();
        mFreeJobs.pop_back();
    }
    // The job is nobody else's until it is pending.
    if (job->capacity < block.size) {
        job->bytes.reset(new (std::nothrow) uchar[size_t(block.size)]);
        job->capacity = job->bytes ? block.size : 0;
        if (!job->bytes) {
            QMutexLocker locker(&mMutex);
            mFreeJobs.push_back(job);
            return false;
        }
    }
    std::memcpy(job->bytes.get(), block.data, size_t(block.size));
    job->decoder = block.decoder;
    job->tag = block.tag;
    job->size = block.size;
    job->rect = block.rect;
    job->dst = block.dst;
    job->stride = block.stride;
    job->format = block.format;
    job->frameBuffer = block.frameBuffer;
    {
        QMutexLocker locker(&mMutex);
        job->order = mNextOrder++;
        mPending.push_back(job);
        ++mPendingCount;
    }
    mPool.start([this, job] { run(job); });
    return true;
}

RfbDecodeManager::Pool &RfbDecodeManager::poolLocked(RfbAsideDecoder::Factory factory)
{
    for (Pool &pool : mPools) {
        if (pool.factory == factory)
            return pool;
    }
    mPools.push_back(Pool{ factory, {}, {} });
    return mPools.back();
}

void RfbDecodeManager::run(Job *job)
{
    RfbAsideDecoder *decoder = nullptr;
    {
        QMutexLocker locker(&mMutex);
        Pool &pool = poolLocked(job->decoder);
        if (pool.free.empty()) {
            pool.all.push_back(job->decoder());
            pool.free.push_back(pool.all.back().get());
        }
        decoder = pool.free.back();
        pool.free.pop_back();
    }
    // Decoded beside the framebuffer, so that its lock is held only for the
    // copy: the view and the other workers go on meanwhile.
    const int bpp = job->format.bytesPerPixel();
    const qint64 rowBytes = qint64(job->rect.width) * bpp;
    const qint64 pixelBytes = rowBytes * job->rect.height;
    bool ok = true;
    if (job->pixelCapacity < pixelBytes) {
        job->pixels.reset(new (std::nothrow) uchar[size_t(pixelBytes)]);
        job->pixelCapacity = job->pixels ? pixelBytes : 0;
        ok = bool(job->pixels);
    }
    ok = ok && decoder && decoder->decodeBlock(job->bytes.get(), job->size, job->rect, job->pixels.get(), rowBytes,
                                               job->format);
    QString error;
    if (!ok)
        error = job->pixels && decoder ? QString::fromLatin1(decoder->errorText())
                                       : QStringLiteral("Error allocating memory");
    if (ok) {
        RfbFrameBuffer &fb = *job->frameBuffer;
        QMutexLocker frameLocker(&fb.lock);
        // Only the rows that differ are written and marked: the same pixels
        // again (a full update on a static screen) leave the view nothing to look at.
        int top = job->rect.height, bottom = -1;
        for (int row = 0; row < job->rect.height; ++row) {
            uchar *dst = job->dst + row * job->stride;
            const uchar *src = job->pixels.get() + row * rowBytes;
            if (std::memcmp(dst, src, size_t(rowBytes)) == 0)
                continue;
            std::memcpy(dst, src, size_t(rowBytes));
            top = std::min(top, row);
            bottom = row;
        }
        // After the last pixel, under the same lock: a reader takes it whole.
        if (bottom >= top)
            fb.markDirtyLocked(job->rect.x, job->rect.y + top, job->rect.width, bottom - top + 1);
    }
    if (job->capacity > kKeptBufferBytes) {
        job->bytes.reset();
        job->capacity = 0;
    }
    if (job->pixelCapacity > kKeptBufferBytes) {
        job->pixels.reset();
        job->pixelCapacity = 0;
    }

    QMutexLocker locker(&mMutex);
    if (decoder)
        poolLocked(job->decoder).free.push_back(decoder);
    mPending.erase(std::find(mPending.begin(), mPending.end(), job));
    // After the pixels: whoever sees the count drop sees them.
    --mPendingCount;
    if (!ok && (!mFailed || job->order < mFailedOrder)) {
        mFailed = true;
        mFailedOrder = job->order;
        mFailedTag = job->tag;
        mFailedRect = job->rect;
        mFailedText = error;
    }
    mFreeJobs.push_back(job);
    // Still under the lock: once nothing is pending the owner may go, and
    // nothing here may be touched after that.
    if (mWakeWanted) {
        mWakeWanted = false;
        mWake();
    }
    if (mPending.empty())
        mIdle.wakeAll();
}

void RfbDecodeManager::wakeOnProgress()
{
    QMutexLocker locker(&mMutex);
    if (mPending.empty()) {
        mWake();
        return;
    }
    mWakeWanted = true;
}

void RfbDecodeManager::waitForAll()
{
    QMutexLocker locker(&mMutex);
    while (!mPending.empty())
        mIdle.wait(&mMutex);
    mWakeWanted = false;
}

bool RfbDecodeManager::takeFailure(qint32 *tag, RfbRect *rect, QString *text)
{
    QMutexLocker locker(&mMutex);
    if (!mFailed)
        return false;
    *tag = mFailedTag;
    *rect = mFailedRect;
    *text = mFailedText;
    mFailed = false;
    return true;
}

void RfbDecodeManager::discardFailures()
{
    QMutexLocker locker(&mMutex);
    mFailed = false;
}

} // namespace SkvViewer
