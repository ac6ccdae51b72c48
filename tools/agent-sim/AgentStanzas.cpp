/*
 * Converts between the agent's rtc IQs and signals: AgentIq writes an rtc element with an optional
 * command attribute and a body, and AgentStanzas reads each incoming iq, picks out its rtc child
 * and error condition, and emits received for the simulator.
 */
#include "AgentStanzas.h"

#include <QDomElement>
#include <QXmlStreamWriter>

void AgentIq::toXmlElementFromChild(QXmlStreamWriter *writer) const
{
    writer->writeStartElement(QStringLiteral("rtc"));
    writer->writeDefaultNamespace(QStringLiteral("urn:xmpp:rtc"));
    // Error replies pass an empty command and get no attribute; the body element is written even
    // when empty.
    if (!command.isEmpty())
        writer->writeAttribute(QStringLiteral("command"), command);
    writer->writeTextElement(QStringLiteral("body"), body);
    writer->writeEndElement();
}

bool AgentStanzas::handleStanza(const QDomElement &stanza)
{
    if (stanza.tagName() != QLatin1String("iq"))
        return false;
    QDomElement rtc;
    for (QDomElement child = stanza.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        // localName is empty for elements parsed without namespaces, so the tag name is checked
        // too; the namespace test below still decides.
        if (child.localName() == QLatin1String("rtc") || child.tagName() == QLatin1String("rtc")) {
            rtc = child;
            break;
        }
    }
    const QString type = stanza.attribute(QStringLiteral("type"));
    QString condition;
    const QDomElement error = stanza.firstChildElement(QStringLiteral("error"));
    // The condition is the error's first child element, e.g. item-not-found for
    // <error><item-not-found/></error>.
    if (!error.isNull() && !error.firstChildElement().isNull())
        condition = error.firstChildElement().tagName();
    if (rtc.isNull() || rtc.namespaceURI() != QLatin1String("urn:xmpp:rtc")) {
        // Errors without an rtc element are shown, and left to the library.
        if (type == QLatin1String("error"))
            emit received(stanza.attribute(QStringLiteral("id")), type, stanza.attribute(QStringLiteral("from")), QString(),
                          QString(), condition);
        // Returning false leaves the stanza to the library's other handlers; true at the end
        // claims it.
        return false;
    }
    emit received(stanza.attribute(QStringLiteral("id")), type, stanza.attribute(QStringLiteral("from")),
                  rtc.attribute(QStringLiteral("command")), rtc.firstChildElement(QStringLiteral("body")).text(), condition);
    return true;
}
