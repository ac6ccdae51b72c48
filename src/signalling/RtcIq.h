#pragma once

#include <QMetaType>
#include <QString>
#include <QStringView>

#include <QXmppIq.h>

// One signalling stanza: an IQ that carries a single <rtc xmlns="urn:xmpp:rtc">
// child with the command name as attribute and the payload in <body>.
//
// Every new RtcIq takes its id from a process-wide atomic counter of its own,
// because stanzas are built on the RFB and on the WebRTC thread and the
// library's id counter is a plain integer. The ids ("rtc-" and the number)
// never collide with the library's own "qxmpp" ids.
class RtcIq : public QXmppIq
{
public:
    static constexpr const char *kNamespace = "urn:xmpp:rtc";
    static constexpr const char *kElement = "rtc";

    RtcIq();
    explicit RtcIq(QXmppIq::Type type);
    RtcIq(const RtcIq &other);
    ~RtcIq() override;
    RtcIq &operator=(const RtcIq &other);

    QString body() const { return mBody; }
    void setBody(const QString &body) { mBody = body; }
    QString command() const { return mCommand; }
    void setCommand(const QString &command) { mCommand = command; }

    void parse(const QDomElement &element) override;
    void toXml(QXmlStreamWriter *writer) const override;

    // True when the element is an <iq> whose first <rtc> child is in the
    // signalling namespace.
    static bool isRtcIq(const QDomElement &element);

    // The command whose body carries TURN credentials, however a peer spells
    // it (any case, white space around it): its body never reaches a log.
    // The command layer's log and the traffic log both ask here.
    static bool isCredentialCommand(QStringView command);

    // A fresh id from the atomic counter (also used for replies that need one).
    static QString nextId();

protected:
    void parseElementFromChild(const QDomElement &element) override;
    void toXmlElementFromChild(QXmlStreamWriter *writer) const override;

private:
    QString mBody;
    QString mCommand;
};

Q_DECLARE_METATYPE(RtcIq)
