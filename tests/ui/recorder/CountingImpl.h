#pragma once

#include "ui/recorder/ScreenRecorder.h"
#include "ui/recorder/ScreenRecorderImpl.h"

#include <atomic>

// The real encoder, counting the frames it has written, so that tests can
// wait for "at least one frame encoded" instead of for a time.
class CountingImpl : public ScreenRecorder::ImplBase
{
public:
    CountingImpl(ScreenRecorder *recorder, std::atomic<int> *written)
        : mInner(recorder)
        , mWritten(written)
    {
    }

    int init() override { return mInner.init(); }
    int finalize() override { return mInner.finalize(); }
    int setup(int width, int height) override { return mInner.setup(width, height); }
    int processFrame(const QImage &image) override
    {
        const int result = mInner.processFrame(image);
        if (result >= 0)
            ++*mWritten;
        return result;
    }

    static ScreenRecorder::ImplFactory factory(std::atomic<int> *written)
    {
        return [written](ScreenRecorder *recorder) { return std::make_unique<CountingImpl>(recorder, written); };
    }

private:
    ScreenRecorderImpl mInner;
    std::atomic<int> *mWritten;
};
