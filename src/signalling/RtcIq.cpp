/*
 * Builds and reads the signalling IQ: each constructed stanza draws an id from a counter shared by
 * all threads, and the child hooks map the command attribute and body text to and from <rtc>.
 */
#include "signalling/RtcIq.h"

#include "signalling/SignalKeys.h"

#include <QDomElement>
#include <QXmlStreamWriter>

#include <atomic>

namespace {
// The counter starts at 1, so the first id is "rtc-1".
std::atomic<quint64> gNextRtcId{1};
}

RtcIq::RtcIq()
    : RtcIq(QXmppIq::Get)
{
}

RtcIq::RtcIq(QXmppIq::Type type)
    : QXmppIq(type)
{
    setId(nextId());
}

// A copy keeps the source's id instead of drawing a new one.
RtcIq::RtcIq(const RtcIq &other) = default;
RtcIq::~RtcIq() = default;
RtcIq &RtcIq::operator=(const RtcIq &other) = default;

QString RtcIq::nextId()
{
    // Relaxed order is enough because only the uniqueness of the numbers matters.
    return QStringLiteral("rtc-") + QString::number(gNextRtcId.fetch_add(1, std::memory_order_relaxed));
}

void RtcIq::parse(const QDomElement &element)
{
    QXmppIq::parse(element);
}

void RtcIq::toXml(QXmlStreamWriter *writer) const
{
    QXmppIq::toXml(writer);
}

bool RtcIq::isRtcIq(const QDomElement &element)
{
    // Without an <rtc> child, the null element's namespace is empty, so the test fails.
    return element.tagName() == QLatin1String("iq")
        && element.firstChildElement(QLatin1String(kElement)).namespaceURI() == QLatin1String(kNamespace);
}

bool RtcIq::isCredentialCommand(QStringView command)
{
    // " cred ", "CRED" and "Cred" all match.
    return command.trimmed().compare(QLatin1String(SignalKeys::Command::kCred), Qt::CaseInsensitive) == 0;
}

void RtcIq::parseElementFromChild(const QDomElement &element)
{
    // The name alone picks the child; the router checks the namespace.
    const QDomElement rtc = element.firstChildElement(QLatin1String(kElement));
    // A missing attribute or a missing <body> gives an empty string.
    mCommand = rtc.attribute(QStringLiteral("command"));
    mBody = rtc.firstChildElement(QStringLiteral("body")).text();
}

void RtcIq::toXmlElementFromChild(QXmlStreamWriter *writer) const
{
    writer->writeStartElement(QLatin1String(kElement));
    writer->writeAttribute(QStringLiteral("xmlns"), QLatin1String(kNamespace));
    // An empty command is left out, but a <body> element is always written.
    if (!mCommand.isEmpty())
        writer->writeAttribute(QStringLiteral("command"), mCommand);
    if (mBody.isEmpty())
        writer->writeEmptyElement(QStringLiteral("body"));
    else
        writer->writeTextElement(QStringLiteral("body"), mBody);
    writer->writeEndElement();
}
