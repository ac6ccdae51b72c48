#pragma once

#include <QThreadPool>

#include <functional>

namespace SkvViewer {

// Runs a job's bands on the calling thread and on up to kMaxThreads - 1
// threads of a pool. The calling thread starts at once and takes bands until
// none is left; a pool thread that starts late finds nothing to do, so a busy
// machine costs at most the bands already taken.
class ViewBands
{
public:
    static constexpr int kMaxThreads = 4;

    // A pool for bands: its threads end after a while without work.
    static void configure(QThreadPool &pool);
    // Calls band(0) .. band(count - 1), each once; returns when all are done.
    static void run(QThreadPool &pool, int count, const std::function<void(int)> &band);
    // How many bands to cut work of that many pixels into (1: not worth sharing).
    static int bandCount(qint64 pixels);
};

} // namespace SkvViewer
