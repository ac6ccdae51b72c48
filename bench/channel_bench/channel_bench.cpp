// Throughput of the data-channel path: framing and unframing of 16 KiB pieces
// under protocol 1, and the whole viewer path (helper on its own thread, the
// stand-in engine, loopback TCP) for a 64 MiB transfer.
//
//   channel_bench [MiB]      (default 256 for the codec, 64 for the channel)
#include "LoopbackEngine.h"
#include "signalling/ChannelCodec.h"
#include "signalling/WebRtcHelper.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QTimer>

#include <cstdio>

namespace {

const QString kViewer = QStringLiteral("viewer.acme@bench.test/QXmpp");
const QString kAgent = QStringLiteral("agent.acme@bench.test/windows");

void benchCodec(int mib)
{
    const QByteArray piece(WebRtcHelper::kMaxPieceSize, '\x42');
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
    const double seconds = clock.nsecsElapsed() / 1e9;
    std::printf("codec: %d MiB framed and unframed in %.3f s = %.0f MiB/s\n", mib, seconds, bytes / 1048576.0 / seconds);
}

void benchChannel(int mib, ProtocolVersion protocol)
{
    WebRtcHelper helper;
    helper.setProtocolVersion(protocol);
    helper.startThreadAndWaitForPlugin();
    if (!helper.hasPlugin()) {
        std::printf("channel: plug-in not loaded\n");
        return;
    }
    helper.setUser(kViewer);
    helper.setPeer(kAgent);

    LoopbackEngine agent;
    QEventLoop loop;
    QString label;
    QObject::connect(&helper, &WebRtcHelper::sendRtcMessage, &agent, [&](const RtcIq &iq) {
        if (iq.command() == QLatin1String("sdp2"))
            agent.handleOffer(kViewer, iq.body(), QJsonObject());
        else if (iq.command() == QLatin1String("ice_cand"))
            agent.addIceCandidate(kViewer, iq.body());
    });
    QObject::connect(&agent, &LoopbackEngine::sdpReady, &agent, [&](const QString &, const QString &, const QString &sdp) {
        RtcIq answer;
        answer.setFrom(kAgent);
        answer.setCommand(QStringLiteral("sdp3"));
        answer.setBody(sdp);
        QMetaObject::invokeMethod(&helper, "onRtcMessage", Qt::QueuedConnection, Q_ARG(RtcIq, answer));
    });
    QObject::connect(&helper, &WebRtcHelper::channelConnected, &loop, [&](const QString &, const QString &l) {
        label = l;
        loop.quit();
    });
    helper.startChannelConnection();
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    if (label.isEmpty()) {
        std::printf("channel: did not open\n");
        return;
    }

    const qint64 total = qint64(mib) * 1048576;
    qint64 received = 0;
    QObject::connect(&agent, &LoopbackEngine::payloadReceived, &loop, [&](const QString &, const QString &, const QByteArray &m) {
        received += m.size() - (protocol == kProtocolPackets ? 15 : 0);
        if (received >= total)
            loop.quit();
    });
    const QByteArray piece(WebRtcHelper::kMaxPieceSize, '\x42');
    QElapsedTimer clock;
    clock.start();
    // Sends from this thread, as the RFB handler does, while the loop delivers.
    QTimer pump;
    qint64 sent = 0;
    QObject::connect(&pump, &QTimer::timeout, [&] {
        for (int i = 0; i < 64 && sent < total; ++i) {
            if (helper.channelBufferedAmount(kAgent, label) > 8u * 1024 * 1024)
                return;
            if (!helper.sendChannelPayload(kAgent, label, piece, kSourceRfbData))
                return;
            sent += piece.size();
        }
    });
    pump.start(0);
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    loop.exec();
    const double seconds = clock.nsecsElapsed() / 1e9;
    std::printf("channel (protocol %u): %lld of %lld bytes in %.3f s = %.0f MiB/s\n", unsigned(protocol), received, total, seconds,
                received / 1048576.0 / seconds);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int mib = argc > 1 ? QByteArray(argv[1]).toInt() : 0;
    benchCodec(mib > 0 ? mib : 256);
    benchChannel(mib > 0 ? mib : 64, kProtocolRaw);
    benchChannel(mib > 0 ? mib : 64, kProtocolPackets);
    return 0;
}
