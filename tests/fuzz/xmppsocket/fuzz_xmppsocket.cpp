// Feeds arbitrary bytes from the server to the guard in front of the XMPP
// library. Oracles: no crash; what it hands over does not depend on how the
// bytes are cut into reads; it never holds more than a stanza's bound; and
// every read it hands over is one the library reads at once (as QXmpp 1.4
// does: the stream's header kept and wrapped around each read, parsed by
// Qt's DOM parser with namespaces), with no stanza deeper than allowed.
//
// Input: the first byte picks where the stream is cut in two reads; with its
// high bit set, each part of the rest between two 0xFE bytes (never part of
// a valid stream) counts 1024 times, for stanzas past the size bound.
#include "signalling/XmppSocketGuard.h"
#include "signalling/XmppStanzaGuard.h"
#include "signalling/XmppStanzaLimits.h"

#include <QDomDocument>
#include <QRegularExpression>

#include <cstdint>
#include <cstdlib>

namespace {

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

QByteArray streamOf(const uint8_t *data, size_t size)
{
    const QByteArray rest(reinterpret_cast<const char *>(data) + 1, int(size) - 1);
    if (!(data[0] & 0x80) || !rest.contains('\xfe'))
        return rest;
    QByteArray stream;
    const QList<QByteArray> parts = rest.split('\xfe');
    for (int i = 0; i < parts.size(); ++i)
        stream += i % 2 ? parts.at(i).repeated(1024) : parts.at(i);
    return stream;
}

QByteArray handedOver(const QByteArray &stream, int cut)
{
    XmppSocketGuard guard;
    QByteArray handed;
    for (const QByteArray &read : guard.feed(stream.left(cut)))
        handed += read;
    if (guard.held() > XmppStanzaLimits::kMaxStanzaBytes)
        std::abort();
    for (const QByteArray &read : guard.feed(stream.mid(cut)))
        handed += read;
    if (guard.held() > XmppStanzaLimits::kMaxStanzaBytes)
        std::abort();
    return handed;
}

// What QXmpp 1.4's stream does with each read (QXmppStream::processData):
// a read that does not parse would stay in its buffer, and every later read
// with it.
class Library
{
public:
    explicit Library(XmppSocketGuard *guard)
        : mGuard(guard)
    {
    }

    void read(const QByteArray &bytes)
    {
        if (mEnded)
            return;
        const QString data = QString::fromUtf8(bytes);
        if (data.trimmed().isEmpty())
            return; // a keep-alive
        static const QRegularExpression start(QStringLiteral("^(<\\?xml.*\\?>)?\\s*<stream:stream[^>]*>"));
        static const QRegularExpression end(QStringLiteral("</stream:stream>$"));
        QRegularExpressionMatch header;
        const bool opens = mHeader.isEmpty() && (header = start.match(data)).hasMatch();
        const bool closes = end.match(data).hasMatch();
        QDomDocument document;
        if (!document.setContent((opens ? QString() : mHeader) + data
                                     + (closes ? QString() : QStringLiteral("</stream:stream>")),
                                 true))
            std::abort();
        if (opens)
            mHeader = header.captured();
        bool restarts = false;
        for (QDomElement stanza = document.documentElement().firstChildElement(); !stanza.isNull();
             stanza = stanza.nextSiblingElement()) {
            if (XmppStanzaGuard::depth(stanza, XmppStanzaLimits::kMaxDepth) > XmppStanzaLimits::kMaxDepth)
                std::abort();
            // SASL's success, and TLS's proceed once encrypted: a new stream,
            // which the library starts by sending its header.
            restarts = restarts
                       || (stanza.tagName() == QLatin1String("success")
                           && stanza.namespaceURI() == QLatin1String("urn:ietf:params:xml:ns:xmpp-sasl"))
                       || (stanza.tagName() == QLatin1String("proceed")
                           && stanza.namespaceURI() == QLatin1String("urn:ietf:params:xml:ns:xmpp-tls"));
        }
        if (closes) {
            mEnded = true;
        } else if (restarts) {
            mHeader.clear();
            mGuard->reset();
        }
    }

private:
    XmppSocketGuard *mGuard;
    QString mHeader;
    bool mEnded = false;
};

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
    const QByteArray stream = streamOf(data, size);
    const int cut = stream.isEmpty() ? 0 : (data[0] & 0x7f) * stream.size() / 127;
    if (handedOver(stream, cut) != handedOver(stream, stream.size()))
        std::abort();

    XmppSocketGuard guard;
    Library library(&guard);
    guard.setReader([&library](const QByteArray &read) { library.read(read); });
    guard.feed(stream.left(cut));
    guard.feed(stream.mid(cut));
    return 0;
}
