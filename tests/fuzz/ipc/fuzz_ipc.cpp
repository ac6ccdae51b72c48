// Controller-link input: framing into messages, decoding each into command and
// payload, and the masked form used for the log.
#include "app/ipc/IpcFrameSplitter.h"
#include "app/ipc/IpcLogText.h"
#include "app/ipc/IpcMessage.h"

#include <QtGlobal>

#include <cstddef>
#include <cstdint>

static void silence(QtMsgType, const QMessageLogContext &, const QString &) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    qInstallMessageHandler(silence);
    remote::ipc::IpcFrameSplitter splitter;
    // The first byte picks where the input is cut in two reads.
    const size_t cut = size ? data[0] % (size + 1) : 0;
    const QByteArray all(reinterpret_cast<const char *>(data), int(size));
    QList<QByteArray> messages = splitter.feed(all.left(int(cut)));
    messages += splitter.feed(all.mid(int(cut)));
    for (const QByteArray &message : messages) {
        const IpcMessage decoded = IpcMessage::fromText(QString::fromUtf8(message));
        (void)decoded.toText();
        (void)remote::ipc::ipcLogText(message);
        (void)remote::ipc::ipcLogLine(decoded, QString::fromUtf8(message));
        (void)remote::ipc::ipcLogName(decoded);
    }
    return 0;
}
