// Throughput of the data-channel path: framing and unframing of 16 KiB pieces
// under protocol 1, then, for each protocol, the whole viewer path (the
// engine's transport, the helper on its own thread, the stand-in engine,
// loopback TCP to the agent's side of the engine on a thread of its own) in
// both directions next to a plain loopback TCP socket moving the same 16 KiB
// pieces, interleaved round by round:
//   send     viewer to agent: this thread plays the RFB engine and hands
//            messages of 1 MiB to the data-channel transport, which cuts
//            them into 16 KiB pieces; the agent side receives
//   receive  agent to viewer: the agent side sends 16 KiB pieces; this
//            thread gets them from the helper
// The yardstick's ends are this thread and a thread of its own in the same
// roles. Per direction the channel's MiB/s over the socket's, median of the
// rounds, the worse of the protocols:
//   channel-vs-socket viewer-to-agent <ratio>
//   channel-vs-socket agent-to-viewer <ratio>
// and the last line is the worse of the two:
//   channel-vs-socket <ratio>
//
//   channel_bench [MiB] [--rounds N] [--protocol 0|1] [--direction send|receive]
//   (MiB per transfer, default 256 for the codec and 32 for the channel;
//    5 rounds; both protocols and directions; one direction alone reports
//    1 for the other, for profiling)
#include "LoopbackEngine.h"
#include "session/DataChannelTransport.h"
#include "signalling/ChannelCodec.h"
#include "signalling/WebRtcHelper.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QThread>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <cstdio>
#include <ctime>
#include <thread>
#include <vector>

namespace {

const QString kViewer = QStringLiteral("viewer.acme@bench.test/QXmpp");
const QString kAgent = QStringLiteral("agent.acme@bench.test/windows");
constexpr int kPiece = WebRtcHelper::kMaxPieceSize;
constexpr quint64 kHighWater = 8u * 1024 * 1024;
constexpr int kPacketHeader = 15;
constexpr int kMessage = 1024 * 1024;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Processor time of the whole process (all its threads) so far, in ms.
double processCpuMs()
{
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double mibPerSecond(qint64 bytes, qint64 nanoseconds)
{
    return nanoseconds > 0 ? bytes / 1048576.0 / (nanoseconds / 1e9) : 0;
}

void benchCodec(int mib)
{
    const QByteArray piece(kPiece, '\x42');
    const int count = mib * 64;
    QElapsedTimer clock;
    clock.start();
    qint64 bytes = 0;
    for (int i = 0; i < count; ++i) {
        QByteArray message;
        QByteArray back;
        wuqchannel::ChannelCodec::encode(kProtocolPackets, kSourceRfbData, piece, &message);
        wuqchannel::ChannelCodec::decode(kProtocolPackets, message, &back);
        bytes += back.size();
    }
    std::printf("codec: %d MiB framed and unframed = %.0f MiB/s\n", mib, mibPerSecond(bytes, clock.nsecsElapsed()));
}

// ------------------------------------------------------------ the yardstick

bool writePieces(int fd, qint64 total)
{
    const std::vector<char> piece(kPiece, '\x42');
    for (qint64 sent = 0; sent < total; sent += kPiece) {
        for (int done = 0; done < kPiece;) {
            const ssize_t n = ::send(fd, piece.data() + done, size_t(kPiece - done), MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            done += int(n);
        }
    }
    return true;
}

qint64 readPieces(int fd, qint64 total)
{
    std::vector<char> piece(kPiece);
    qint64 received = 0;
    while (received < total) {
        for (int done = 0; done < kPiece;) {
            const ssize_t n = ::recv(fd, piece.data() + done, size_t(kPiece - done), 0);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return received;
            done += int(n);
            received += n;
        }
    }
    return received;
}

// A connected pair of loopback TCP sockets, with no delay as the plug-in sets it.
bool socketPair(int *a, int *b)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    *a = *b = -1;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr *>(&addr), sizeof addr) < 0
        || ::listen(listener, 1) < 0 || ::getsockname(listener, reinterpret_cast<sockaddr *>(&addr), &len) < 0) {
        if (listener >= 0)
            ::close(listener);
        return false;
    }
    *a = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (*a < 0 || ::connect(*a, reinterpret_cast<sockaddr *>(&addr), sizeof addr) < 0)
        *b = -1;
    else
        *b = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    ::close(listener);
    if (*b < 0) {
        if (*a >= 0)
            ::close(*a);
        return false;
    }
    const int one = 1;
    ::setsockopt(*a, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    ::setsockopt(*b, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return true;
}

// MiB/s of `total` bytes in 16 KiB pieces; this thread sends when `send`.
double socketYardstick(qint64 total, bool send)
{
    int near = -1, far = -1;
    if (!socketPair(&near, &far))
        return 0;
    qint64 received = 0;
    QElapsedTimer clock;
    clock.start();
    std::thread other([&] {
        if (send)
            received = readPieces(far, total);
        else
            writePieces(far, total);
    });
    if (send)
        writePieces(near, total);
    else
        received = readPieces(near, total);
    other.join();
    const qint64 elapsed = clock.nsecsElapsed();
    ::close(near);
    ::close(far);
    return received == total ? mibPerSecond(total, elapsed) : 0;
}

// ------------------------------------------------------------ the channel

// The viewer's helper (on its own thread, as in the viewer) and the agent's
// side of the stand-in engine on a thread of its own, as a separate process
// would be: this thread plays the RFB handler only.
class ChannelRig
{
public:
    explicit ChannelRig(ProtocolVersion protocol)
        : mProtocol(protocol)
        , mAgent(new LoopbackEngine)
    {
        mAgentThread.setObjectName(QStringLiteral("agent"));
        mAgent->moveToThread(&mAgentThread);
        mAgentThread.start();
    }

    ~ChannelRig()
    {
        mHelper.stopThreadAndUnloadPlugin();
        // The agent's sockets go on the thread they live on.
        LoopbackEngine *agent = mAgent;
        QMetaObject::invokeMethod(agent, [agent] { delete agent; }, Qt::BlockingQueuedConnection);
        mAgentThread.quit();
        mAgentThread.wait();
    }

    bool open()
    {
        mHelper.setProtocolVersion(mProtocol);
        mHelper.startThreadAndWaitForPlugin();
        if (!mHelper.hasPlugin()) {
            std::printf("channel: plug-in not loaded\n");
            return false;
        }
        mHelper.setUser(kViewer);
        mHelper.setPeer(kAgent);

        QEventLoop loop;
        LoopbackEngine *agent = mAgent;
        WebRtcHelper *helper = &mHelper;
        QObject::connect(helper, &WebRtcHelper::sendRtcMessage, agent, [agent](const RtcIq &iq) {
            if (iq.command() == QLatin1String("sdp2"))
                agent->handleOffer(kViewer, iq.body(), QJsonObject());
            else if (iq.command() == QLatin1String("ice_cand"))
                agent->addIceCandidate(kViewer, iq.body());
        });
        QObject::connect(agent, &LoopbackEngine::sdpReady, agent,
                         [helper](const QString &, const QString &, const QString &sdp) {
                             RtcIq answer;
                             answer.setFrom(kAgent);
                             answer.setCommand(QStringLiteral("sdp3"));
                             answer.setBody(sdp);
                             QMetaObject::invokeMethod(helper, "onRtcMessage", Qt::QueuedConnection,
                                                       Q_ARG(RtcIq, answer));
                         });
        // Both ends open, as each end's sender waits for its own channel.
        bool agentOpen = false;
        QObject::connect(agent, &LoopbackEngine::dataChannelOpen, &loop, [&] {
            agentOpen = true;
            if (!mLabel.isEmpty())
                loop.quit();
        });
        QObject::connect(helper, &WebRtcHelper::channelConnected, &loop, [&](const QString &, const QString &l) {
            mLabel = l;
            if (agentOpen)
                loop.quit();
        });
        mHelper.startChannelConnection();
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
        if (mLabel.isEmpty() || !agentOpen)
            std::printf("channel: did not open\n");
        return !mLabel.isEmpty() && agentOpen;
    }

    // This thread sends through the engine's transport, as the RFB engine
    // does with long messages; the agent's thread counts what arrives.
    double send(qint64 total)
    {
        QEventLoop loop;
        std::atomic<qint64> received{0};
        const int overhead = mProtocol == kProtocolPackets ? kPacketHeader : 0;
        auto count = [&](const QString &, const QString &, const QByteArray &m) {
            if ((received += m.size() - overhead) == total)
                QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
        };
        const QMetaObject::Connection counting =
            QObject::connect(mAgent, &LoopbackEngine::payloadReceived, mAgent, count);
        SkvViewer::DataChannelTransport transport;
        transport.attachChannel(&mHelper, kAgent, mLabel);
        bool failed = false;
        transport.setFailureHandler([&](const QString &) {
            failed = true;
            loop.quit();
        });
        const QByteArray message(kMessage, '\x42');
        QElapsedTimer clock;
        clock.start();
        for (qint64 sent = 0; sent < total; sent += kMessage) {
            const int size = int(std::min<qint64>(kMessage, total - sent));
            const QByteArray bytes = size == kMessage ? message : message.left(size);
            if (transport.sendRfbPieces(bytes, kPiece) != (size + kPiece - 1) / kPiece) {
                QObject::disconnect(counting);
                return 0;
            }
        }
        QTimer::singleShot(120000, &loop, &QEventLoop::quit);
        if (received < total)
            loop.exec();
        const qint64 elapsed = clock.nsecsElapsed();
        QObject::disconnect(counting);
        return received == total && !failed ? mibPerSecond(total, elapsed) : 0;
    }

    // The agent's thread sends; this thread receives what the helper hands on.
    double receive(qint64 total)
    {
        QEventLoop loop;
        qint64 received = 0;
        const QMetaObject::Connection counting = QObject::connect(
            &mHelper, &WebRtcHelper::channelPayloadReceivedRfbData, &loop, [&](const QByteArray &payload) {
                received += payload.size();
                if (received >= total)
                    loop.quit();
            });
        QByteArray message;
        wuqchannel::ChannelCodec::encode(mProtocol, kSourceRfbData, QByteArray(kPiece, '\x42'), &message);
        LoopbackEngine *agent = mAgent;
        const QString label = mLabel;
        QObject *pump = nullptr;
        QElapsedTimer clock;
        clock.start();
        // The agent sends as a data channel's sender does: up to the high
        // mark, then again when the channel reports its buffer draining.
        QMetaObject::invokeMethod(
            agent,
            [&pump, agent, label, message, total] {
                pump = new QObject;
                auto sent = std::make_shared<qint64>(0);
                auto filling = std::make_shared<bool>(false);
                // Sending can report the buffer draining from inside sendData.
                auto fill = [agent, label, message, total, sent, filling] {
                    if (*filling)
                        return;
                    *filling = true;
                    while (*sent < total && agent->bufferedAmount(kViewer, label) <= kHighWater
                           && agent->sendData(kViewer, label, message))
                        *sent += kPiece;
                    *filling = false;
                };
                QObject::connect(agent, &LoopbackEngine::bufferedAmountChange, pump, fill);
                fill();
            },
            Qt::BlockingQueuedConnection);
        QTimer::singleShot(120000, &loop, &QEventLoop::quit);
        loop.exec();
        const qint64 elapsed = clock.nsecsElapsed();
        QMetaObject::invokeMethod(agent, [pump] { delete pump; }, Qt::BlockingQueuedConnection);
        QObject::disconnect(counting);
        return received == total ? mibPerSecond(total, elapsed) : 0;
    }

    // The most received bytes that ever waited for this thread.
    qint64 peakPendingReceived() const { return mHelper.peakPendingReceivedBytes(); }

private:
    ProtocolVersion mProtocol;
    WebRtcHelper mHelper;
    QThread mAgentThread;
    LoopbackEngine *mAgent;
    QString mLabel;
};

struct Spread
{
    std::vector<double> values;
    void add(double v) { values.push_back(v); }
    double min() const { return *std::min_element(values.begin(), values.end()); }
    double max() const { return *std::max_element(values.begin(), values.end()); }
    double med() const { return median(values); }
};

void printSpread(const char *what, const Spread &s)
{
    std::printf("  %-18s min %7.0f  median %7.0f  max %7.0f MiB/s\n", what, s.min(), s.med(), s.max());
}

enum class Directions { Both, Send, Receive };

struct Ratios
{
    double send = 1;    // viewer to agent
    double receive = 1; // agent to viewer
};

// The median ratio of each direction; false when a transfer failed.
bool benchProtocol(ProtocolVersion protocol, int mib, int rounds, Directions directions, Ratios *ratios)
{
    ChannelRig rig(protocol);
    if (!rig.open())
        return false;
    const qint64 total = qint64(mib) * 1048576;
    // The first transfers on a fresh connection are slow (buffers grow):
    // one small untimed transfer each way first.
    const qint64 warmUp = std::min<qint64>(total, 4 * 1048576);
    const bool sending = directions != Directions::Receive;
    const bool receiving = directions != Directions::Send;
    if ((sending && rig.send(warmUp) <= 0) || (receiving && rig.receive(warmUp) <= 0)) {
        std::printf("protocol %u: the warm-up transfer did not complete\n", unsigned(protocol));
        return false;
    }
    Spread socketSend, channelSend, socketReceive, channelReceive, ratioSend, ratioReceive;
    // The processor time of all threads per MiB moved: what a machine with
    // other work feels, whatever the threads' luck with the scheduler.
    Spread cpuSocketSend, cpuChannelSend, cpuSocketReceive, cpuChannelReceive;
    const double mibMoved = double(total) / 1048576.0;
    const auto timed = [mibMoved](Spread &cpu, auto transfer) {
        const double start = processCpuMs();
        const double result = transfer();
        cpu.add((processCpuMs() - start) / mibMoved);
        return result;
    };
    for (int round = 1; round <= rounds; ++round) {
        const double ss = sending ? timed(cpuSocketSend, [&] { return socketYardstick(total, true); }) : 1;
        const double cs = sending ? timed(cpuChannelSend, [&] { return rig.send(total); }) : 1;
        const double sr = receiving ? timed(cpuSocketReceive, [&] { return socketYardstick(total, false); }) : 1;
        const double cr = receiving ? timed(cpuChannelReceive, [&] { return rig.receive(total); }) : 1;
        if (ss <= 0 || cs <= 0 || sr <= 0 || cr <= 0) {
            std::printf("protocol %u, round %d: a transfer did not complete (socket %.0f/%.0f, channel %.0f/%.0f)\n",
                        unsigned(protocol), round, ss, sr, cs, cr);
            return false;
        }
        socketSend.add(ss);
        channelSend.add(cs);
        socketReceive.add(sr);
        channelReceive.add(cr);
        ratioSend.add(cs / ss);
        ratioReceive.add(cr / sr);
        std::printf("protocol %u, round %d: send %.0f vs socket %.0f MiB/s, receive %.0f vs socket %.0f MiB/s\n",
                    unsigned(protocol), round, cs, ss, cr, sr);
        std::fflush(stdout);
    }
    std::printf("protocol %u, %d MiB per transfer in %d KiB pieces, %d rounds:\n", unsigned(protocol), mib,
                kPiece / 1024, rounds);
    printSpread("channel send", channelSend);
    printSpread("socket send", socketSend);
    printSpread("channel receive", channelReceive);
    printSpread("socket receive", socketReceive);
    if (receiving)
        std::printf("  received bytes waiting for the receiving thread: at most %.1f MiB\n",
                    rig.peakPendingReceived() / 1048576.0);
    if (sending)
        std::printf("  processor time per MiB, median: send %.2f ms vs socket %.2f ms\n", cpuChannelSend.med(),
                    cpuSocketSend.med());
    if (receiving)
        std::printf("  processor time per MiB, median: receive %.2f ms vs socket %.2f ms\n", cpuChannelReceive.med(),
                    cpuSocketReceive.med());
    std::printf("  ratio send min %.3f median %.3f max %.3f, receive min %.3f median %.3f max %.3f\n", ratioSend.min(),
                ratioSend.med(), ratioSend.max(), ratioReceive.min(), ratioReceive.med(), ratioReceive.max());
    ratios->send = ratioSend.med();
    ratios->receive = ratioReceive.med();
    return true;
}

// The helper's and plug-in's debug lines are not part of what is measured.
void quietMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(quietMessages);
    const QStringList args = app.arguments().mid(1);
    int mib = 0;
    int rounds = 5;
    int onlyProtocol = -1;
    Directions directions = Directions::Both;
    for (int i = 0; i < args.size(); ++i) {
        bool ok = true;
        if (args.at(i) == QLatin1String("--rounds") && i + 1 < args.size())
            rounds = args.at(++i).toInt(&ok);
        else if (args.at(i) == QLatin1String("--protocol") && i + 1 < args.size())
            onlyProtocol = args.at(++i).toInt(&ok);
        else if (args.at(i) == QLatin1String("--direction") && i + 1 < args.size()) {
            const QString d = args.at(++i);
            ok = d == QLatin1String("send") || d == QLatin1String("receive");
            directions = d == QLatin1String("send") ? Directions::Send : Directions::Receive;
        }
        else
            mib = args.at(i).toInt(&ok);
        if (!ok || mib < 0 || rounds < 1 || onlyProtocol > int(kMaxProtocolVersion)) {
            std::fprintf(stderr,
                         "usage: channel_bench [MiB] [--rounds N] [--protocol 0|1] [--direction send|receive]\n");
            return 2;
        }
    }
    benchCodec(mib > 0 ? mib : 256);
    Ratios worst{-1, -1};
    for (ProtocolVersion protocol : {kProtocolRaw, kProtocolPackets}) {
        if (onlyProtocol >= 0 && protocol != ProtocolVersion(onlyProtocol))
            continue;
        Ratios ratios;
        if (!benchProtocol(protocol, mib > 0 ? mib : 32, rounds, directions, &ratios))
            return 1;
        std::printf("channel-vs-socket (protocol %u) viewer-to-agent %.3f agent-to-viewer %.3f\n", unsigned(protocol),
                    ratios.send, ratios.receive);
        worst.send = worst.send < 0 ? ratios.send : std::min(worst.send, ratios.send);
        worst.receive = worst.receive < 0 ? ratios.receive : std::min(worst.receive, ratios.receive);
    }
    std::printf("channel-vs-socket viewer-to-agent %.3f\n", worst.send);
    std::printf("channel-vs-socket agent-to-viewer %.3f\n", worst.receive);
    std::printf("channel-vs-socket %.3f\n", std::min(worst.send, worst.receive));
    return 0;
}
