#pragma once

class QImage;

// The encoder of one recording (ScreenRecorder::ImplBase), made on the
// recording thread when it starts and deleted there when it ends. Results
// are HRESULT-style: 0 success, negative failure.
class ScreenRecorderImplBase
{
public:
    virtual ~ScreenRecorderImplBase() = default;
    virtual int init() = 0;
    virtual int finalize() = 0;
    virtual int setup(int width, int height) = 0;
    virtual int processFrame(const QImage &image) = 0;
};
