#pragma once

#include <QString>

#include <QXmppClientExtension.h>
#include <QXmppIq.h>

// The agent's own reading and writing of the signalling IQs, kept apart from
// the viewer's code so that one mistake cannot hide on both sides:
//   <iq ...><rtc xmlns="urn:xmpp:rtc" command="..."><body>...</body></rtc></iq>
struct AgentIq : public QXmppIq
{
    QString command;
    QString body;

protected:
    void toXmlElementFromChild(QXmlStreamWriter *writer) const override;
};

// Hands every incoming IQ that carries an rtc element to the simulator.
class AgentStanzas : public QXmppClientExtension
{
    Q_OBJECT

public:
    bool handleStanza(const QDomElement &stanza) override;

signals:
    void received(const QString &id, const QString &type, const QString &from, const QString &command, const QString &body,
                  const QString &errorCondition);
};
