// The RFB engine after a valid handshake. Input: byte 0 bit 0 announces the
// dialect's extended messages, bytes 1 and 2 the desktop size (1..64), byte 3
// seeds the piece sizes; the rest is what the server sends after ServerInit.
// The bytes are fed whole to an engine that decodes everything in order, and
// whole and in pieces to engines with decoding workers: failure, completed
// updates, what each sent back and the framebuffers must agree.
#include "rfb/RfbFrameBuffer.h"
#include "rfb/RfbEngine.h"
#include "rfb/RfbMessages.h"
#include "rfb/RfbTransport.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace SkvViewer;

namespace {

// Keeps what the engine sends. The display list is asked for by a queued
// call, whose place among the update requests depends on the event loop's
// turns, so those requests are counted apart.
class SinkTransport : public RfbTransport
{
public:
    bool sendRfbData(const QByteArray &bytes) override
    {
        if (bytes == RfbMessages::enumDisplaysRequest())
            ++enumRequests;
        else
            sent << bytes;
        return true;
    }
    QList<QByteArray> sent;
    int enumRequests = 0;
};

void dropMessages(QtMsgType, const QMessageLogContext &, const QString &) {}

QByteArray handshake(bool extended, int width, int height)
{
    RfbServerInit init;
    init.width = quint16(width);
    init.height = quint16(height);
    init.pixelFormat = {32, 24, 255, 255, 255, 16, 8, 0};
    init.trueColour = true;
    return RfbMessages::serverProtocolVersion(extended ? RfbVersion{103, 8} : RfbVersion{3, 8})
        + RfbMessages::securityTypes(QByteArray(1, char(1))) + RfbMessages::securityResult(0)
        + RfbMessages::serverInit(init, "fuzz");
}

struct Run
{
    explicit Run(int workers)
    {
        handler.setDecodeWorkers(workers);
        // The desktop is at most 64x64: every JPEG rectangle with another
        // behind it may take a worker.
        handler.setMinParallelPixels(1);
        handler.setTransport(&transport);
        handler.setClock([] { return qint64(0); });
        handler.setMaxFrameBufferSide(256);
    }
    void feed(const char *bytes, int size)
    {
        handler.slotReceiveFromVncServer(QByteArray::fromRawData(bytes, size));
        drain();
    }
    // Runs the paced message handling, and the queued calls the handler
    // makes to itself, until nothing is left to do; rectangles on workers
    // are waited for, so that no run depends on the threads' timing.
    void drain()
    {
        QCoreApplication::processEvents();
        for (int i = 0; i < 1000000 && handler.hasScheduledCheck(); ++i) {
            handler.waitForDecoding();
            QCoreApplication::processEvents();
        }
        QCoreApplication::processEvents();
    }
    RfbFrameBuffer frameBuffer;
    RfbEngine handler{&frameBuffer};
    SinkTransport transport;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qInstallMessageHandler(dropMessages);
    // Settings reads find nothing and keep the defaults.
    const QString home = QDir::tempPath() + QStringLiteral("/ospray-fuzz-engine");
    QDir().mkpath(home);
    qputenv("XDG_CONFIG_HOME", home.toLocal8Bit());
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 4 || size > (1u << 20))
        return 0;
    const bool extended = data[0] & 1;
    const int width = 1 + data[1] % 64;
    const int height = 1 + data[2] % 64;
    quint32 seed = data[3] | 0x100u;
    const char *stream = reinterpret_cast<const char *>(data + 4);
    const int length = int(size - 4);
    const QByteArray prefix = handshake(extended, width, height);

    Run inOrder(0);
    Run whole(RfbDecodeManager::kMaxWorkers);
    Run pieces(RfbDecodeManager::kMaxWorkers);
    for (Run *run : {&inOrder, &whole, &pieces}) {
        run->feed(prefix.constData(), prefix.size());
        if (run->handler.state() != RfbState::Streaming)
            std::abort();
    }

    inOrder.feed(stream, length);
    whole.feed(stream, length);
    for (int offset = 0; offset < length;) {
        seed = seed * 1103515245u + 12345u;
        const int piece = std::min(length - offset, 1 + int((seed >> 16) % 97));
        pieces.feed(stream + offset, piece);
        offset += piece;
    }

    for (const Run *run : {&whole, &pieces}) {
        if (run->handler.hasFailed() != inOrder.handler.hasFailed()
            || run->handler.failureText() != inOrder.handler.failureText()
            || run->handler.completedUpdates() != inOrder.handler.completedUpdates()
            || run->transport.sent != inOrder.transport.sent)
            std::abort();
        // A failure ends the session wherever the queued display-list request
        // stands; whether it went out first depends on the event loop's turns,
        // and waiting for workers adds turns.
        if (!inOrder.handler.hasFailed() && run->transport.enumRequests != inOrder.transport.enumRequests)
            std::abort();
        const RfbFrameBuffer &a = inOrder.frameBuffer;
        const RfbFrameBuffer &b = run->frameBuffer;
        if (a.allocated != b.allocated || a.width != b.width || a.height != b.height)
            std::abort();
        // A failed session's framebuffer is given up (the reconnection starts
        // afresh); rectangles after the failing one may have been written.
        if (!inOrder.handler.hasFailed() && a.allocated && std::memcmp(a.pixels, b.pixels, size_t(a.byteCount())) != 0)
            std::abort();
    }
    return 0;
}
