#pragma once

#include "rfb/RfbAsideDecoder.h"
#include "rfb/RfbPixelFormat.h"
#include "rfb/RfbRect.h"

#include <QMutex>
#include <QString>
#include <QThreadPool>
#include <QWaitCondition>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class RfbFrameBuffer;

namespace SkvViewer {

// Decodes independent rectangles on worker threads while the protocol thread
// goes on with the stream, as TigerVNC's decode manager does. The protocol
// thread decides what may go (the decoders say which rectangles may run
// aside and what they touch; RfbUpdateDecoder keeps conflicting ones apart)
// and waits wherever order matters; this class runs the blocks, each with an
// RfbAsideDecoder of the worker's own from the factory the block names, and
// tells which are done and which failed. It knows no encoding.
//
// A block's bytes are copied into its job's own buffer (kept for the next
// job), so the input buffer can move on at once. A worker decodes into a
// buffer of its job and copies the rectangle into the framebuffer under its
// lock, marking it dirty there (see RfbFrameBuffer); so the lock is never
// held for a decode, and never taken while this class's own mutex is held.
// Nobody may re-allocate or release the framebuffer while a job is pending:
// waitForAll() comes first, and whoever waits must not hold the framebuffer's
// lock. The destructor waits as well, so no worker outlives it.
class RfbDecodeManager
{
public:
    static constexpr int kMaxWorkers = 4;
    // Jobs that may be pending per worker: enough to keep every worker busy
    // while the protocol thread reads on, few enough to bound the copies.
    static constexpr int kJobsPerWorker = 4;

    // As many workers as there are cores, at most kMaxWorkers.
    static int defaultWorkers();

    // `wake` is called (on a worker thread, and it must only post) when a
    // job ends after wakeOnProgress() asked for it.
    explicit RfbDecodeManager(std::function<void()> wake);
    ~RfbDecodeManager();
    RfbDecodeManager(const RfbDecodeManager &) = delete;
    RfbDecodeManager &operator=(const RfbDecodeManager &) = delete;

    // 0: nothing runs in parallel. Waits for pending jobs first.
    void setWorkers(int workers);
    int workers() const { return mWorkers; }

    bool hasPending() const;
    // Whether another job may be submitted now.
    bool canTake() const;
    // Whether the area meets the rectangle of a pending job.
    bool overlapsPending(const RfbRect &area) const;

    // One block for a worker: what decodes it, the rectangle it fills of
    // `frameBuffer` (starting at dst, `stride` bytes per row), and a tag the
    // submitter gets back with a failure.
    struct Block
    {
        RfbAsideDecoder::Factory decoder = nullptr;
        qint32 tag = 0;
        RfbRect rect;
        const uchar *data = nullptr;
        qint64 size = 0;
        uchar *dst = nullptr;
        qint64 stride = 0;
        RfbPixelFormat format;
        RfbFrameBuffer *frameBuffer = nullptr;
    };
    // Queues the block (its bytes copied); false when no job can be taken now.
    bool submit(const Block &block);

    // Has `wake` called once, when the next job ends (at once when none is pending).
    void wakeOnProgress();
    // Blocks until no job is pending.
    void waitForAll();
    // The first failed job (in submission order) since the last call or discard.
    bool takeFailure(qint32 *tag, RfbRect *rect, QString *text);
    void discardFailures();

private:
    struct Job;
    // The workers' decoders of one factory; a worker takes one for a job.
    struct Pool
    {
        RfbAsideDecoder::Factory factory = nullptr;
        std::vector<std::unique_ptr<RfbAsideDecoder>> all;
        std::vector<RfbAsideDecoder *> free;
    };
    void run(Job *job);
    Pool &poolLocked(RfbAsideDecoder::Factory factory);

    std::function<void()> mWake;
    int mWorkers = 0;
    mutable QMutex mMutex;
    QWaitCondition mIdle;
    std::vector<std::unique_ptr<Job>> mJobs;
    std::vector<Job *> mFreeJobs;
    std::vector<Job *> mPending; // in submission order
    std::atomic<int> mPendingCount{0}; // mPending's size, read without the lock
    std::vector<Pool> mPools;
    bool mWakeWanted = false;
    quint64 mNextOrder = 0;
    bool mFailed = false;
    quint64 mFailedOrder = 0;
    qint32 mFailedTag = 0;
    RfbRect mFailedRect;
    QString mFailedText;
    // Declared last, so destroyed first: it waits for the workers, which use the members above.
    QThreadPool mPool;
};

} // namespace SkvViewer
