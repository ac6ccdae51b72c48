// Controller-link input: framing into messages, decoding each into command and
// payload, and the masked form used for the log. The framing must not depend
// on where the reads fall: the input whole, in two reads and byte by byte
// gives the same messages and the same overflow, under a cap small enough
// for short inputs to pass it. Each log line stays within its bound, names a
// command only as the table spells it (else by the name's length), and shows
// nothing of the payload of a message whose row does not count its way.
#include "app/ipc/IpcCommandTable.h"
#include "app/ipc/IpcFrameSplitter.h"
#include "app/ipc/IpcLogText.h"
#include "app/ipc/IpcMessage.h"

#include <QRegularExpression>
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

using remote::ipc::IpcCommandTable;

// The name a line may show for `message`: a name of the table as it spells
// it, or the name's length.
bool nameShownRightly(const QString &shown, const IpcMessage &message)
{
    if (const IpcCommandTable::Row *row = IpcCommandTable::find(message))
        return shown == QLatin1String(row->name);
    if (message.command.isEmpty())
        return shown.isEmpty();
    return shown == QStringLiteral("<%1 characters>").arg(message.command.size());
}

// A log line of `message` travelling `way`, of `bytes` bytes.
void checkLine(const QString &line, const IpcMessage &message, IpcCommandTable::Direction way, qint64 bytes)
{
    static const QRegularExpression form(QStringLiteral("\\A'(.*)' \\((\\d+) bytes\\)\\z"),
                                         QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = form.match(line);
    if (!match.hasMatch() || match.captured(2).toLongLong() != bytes)
        std::abort();
    // The beginning of the text, each character escaped to at most four,
    // and "..." (a name of the table is short; any other is its length).
    const QString shown = match.captured(1);
    if (shown.size() > 4 * remote::ipc::kLogBeginning + 3 || shown.contains(QLatin1Char('\n')))
        std::abort();
    if (shown.endsWith(QLatin1String("...")) && shown.size() > 3 && shown.at(shown.size() - 4).isHighSurrogate())
        std::abort();
    const int colon = shown.indexOf(QLatin1Char(':'));
    if (colon < 0 || !nameShownRightly(shown.left(colon), message))
        std::abort();
    const IpcCommandTable::Row *row = IpcCommandTable::find(message);
    if (!row || row->direction != way) {
        const QString rest = shown.mid(colon + 1);
        if (rest != QLatin1String("***") && !(rest.isEmpty() && message.payload.toString().isEmpty()))
            std::abort();
    }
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
        using Direction = IpcCommandTable::Direction;
        checkLine(remote::ipc::ipcLogLine(message), IpcMessage::fromText(text), Direction::ToController, message.size());
        checkLine(remote::ipc::ipcDispatchLine(decoded, text), decoded, Direction::FromController, text.toUtf8().size());
        if (!nameShownRightly(remote::ipc::ipcDispatchName(decoded), decoded))
            std::abort();
    }
    return 0;
}
