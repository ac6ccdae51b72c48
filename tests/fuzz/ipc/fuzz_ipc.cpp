// Controller-link input: framing into messages, decoding each into command and
// payload, and the masked form used for the log. The framing must not depend
// on where the reads fall: the input whole, in two reads and byte by byte
// gives the same messages and the same overflow, under a cap small enough
// for short inputs to pass it.
#include "app/ipc/IpcFrameSplitter.h"
#include "app/ipc/IpcLogText.h"
#include "app/ipc/IpcMessage.h"

#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

static void silence(QtMsgType, const QMessageLogContext &, const QString &) {}

namespace {

constexpr int kSmallCap = 64;

struct Outcome
{
    QList<QByteArray> messages;
    bool overflow = false;

    bool operator==(const Outcome &other) const { return messages == other.messages && overflow == other.overflow; }
    bool operator!=(const Outcome &other) const { return !(*this == other); }
};

// As the link reads: nothing more after an overflow (it closes then).
Outcome split(const QList<QByteArray> &reads, int cap)
{
    remote::ipc::IpcFrameSplitter splitter(cap);
    Outcome outcome;
    for (const QByteArray &read : reads) {
        outcome.messages += splitter.feed(read, &outcome.overflow);
        if (outcome.overflow)
            break;
    }
    for (const QByteArray &message : qAsConst(outcome.messages)) {
        if (message.size() > cap)
            std::abort();
    }
    return outcome;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    qInstallMessageHandler(silence);
    // The first byte picks where the input is cut in two reads.
    const size_t cut = size ? data[0] % (size + 1) : 0;
    const QByteArray all(reinterpret_cast<const char *>(data), int(size));
    const QList<QByteArray> twoReads{all.left(int(cut)), all.mid(int(cut))};
    QList<QByteArray> bytes;
    for (const char byte : all)
        bytes << QByteArray(1, byte);

    const Outcome whole = split({all}, kSmallCap);
    if (split(twoReads, kSmallCap) != whole || split(bytes, kSmallCap) != whole)
        std::abort();

    for (const QByteArray &message : split(twoReads, remote::ipc::IpcFrameSplitter::kMaxMessageBytes).messages) {
        const QString text = QString::fromUtf8(message);
        const IpcMessage decoded = IpcMessage::fromText(text);
        (void)decoded.toText();
        (void)remote::ipc::ipcLogText(message);
        (void)remote::ipc::ipcLogLine(decoded, text);
        (void)remote::ipc::ipcLogName(decoded);
    }
    return 0;
}
