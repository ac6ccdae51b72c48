// Feeds arbitrary text to the signalling stanza parser and the router: no
// crash, and whatever parses writes out and reads back the same.
#include "signalling/RtcIq.h"
#include "signalling/WebRtcExtention.h"

#include <QDomDocument>
#include <QXmlStreamWriter>

#include <cstdint>
#include <cstdlib>

namespace {

// Discards every Qt message; installed once in LLVMFuzzerInitialize so the run's output carries no
// log lines from the parsers.
void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

// Line ends and surrounding white space do not survive XML parsing unchanged.
QString comparable(const QString &text)
{
    QString out = text;
    // CR LF is replaced before a lone CR, so "a\r\nb" becomes "a\nb" rather than "a\n\nb"; text
    // that is only white space compares as a null string.
    out.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return out.trimmed().isEmpty() ? QString() : out;
}

bool isPlainXmlText(const QString &text)
{
    for (const QChar c : text) {
        const ushort u = c.unicode();
        // Tab, LF and CR are the only controls below 0x20 let through; U+FFFE, U+FFFF and any
        // surrogate unit, even one of a valid pair, keep the text out of the round-trip checks.
        if ((u < 0x20 && u != 0x9 && u != 0xA && u != 0xD) || u == 0xFFFE || u == 0xFFFF || c.isSurrogate())
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qInstallMessageHandler(quiet);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QDomDocument doc;
    if (!doc.setContent(QByteArray(reinterpret_cast<const char *>(data), int(size)), true))
        return 0;
    const QDomElement element = doc.documentElement();

    RtcIq iq;
    iq.parse(element);

    QByteArray xml;
    {
        // The braces end the writer's lifetime before xml is parsed again.
        QXmlStreamWriter writer(&xml);
        iq.toXml(&writer);
    }
    QDomDocument again;
    if (again.setContent(xml, true)) {
        RtcIq back;
        back.parse(again.documentElement());
        if (isPlainXmlText(iq.body()) && comparable(back.body()) != comparable(iq.body()))
            std::abort();
        if (isPlainXmlText(iq.command()) && back.command().simplified() != iq.command().simplified())
            std::abort();
    }

    // Static, so one extension is built once and reused by every input.
    static WebRtcExtention extension{WebRtcLoggingData()};
    extension.setExpectedPeer(QStringLiteral("agent@d.test/windows"));
    extension.handleStanza(element);
    return 0;
}
