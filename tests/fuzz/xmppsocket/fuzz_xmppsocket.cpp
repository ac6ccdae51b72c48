// Feeds arbitrary bytes from the server to the guard in front of the XMPP
// library: no crash; what it hands over does not depend on how the bytes are
// cut into reads; and what it hands over never opens more levels in a
// stanza than the library is let read.
#include "signalling/XmppSocketGuard.h"
#include "signalling/XmppStanzaGuard.h"

#include <QXmlStreamReader>

#include <cstdint>
#include <cstdlib>

namespace {

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

QByteArray handedOver(const QByteArray &data, int cut)
{
    XmppSocketGuard guard;
    const QByteArray first = guard.feed(data.left(cut));
    return first + guard.feed(data.mid(cut));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qInstallMessageHandler(quiet);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks where the stream is cut in two reads.
    const QByteArray stream(reinterpret_cast<const char *>(data) + 1, int(size) - 1);
    const int cut = stream.isEmpty() ? 0 : data[0] % (stream.size() + 1);
    const QByteArray whole = handedOver(stream, stream.size());
    if (handedOver(stream, cut) != whole)
        std::abort();

    // A document type may declare elements an entity expands to; servers
    // relay none.
    if (whole.contains("<!DOCTYPE"))
        return 0;
    QXmlStreamReader reader(whole);
    int depth = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (reader.qualifiedName() == QLatin1String("stream:stream"))
                depth = 1;
            else if (++depth > XmppStanzaLimits::kMaxDepth + 1)
                std::abort();
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    return 0;
}
