#pragma once

#include <QString>
#include <QStringList>

// What the XMPP traffic log may show of the library's messages. A message
// is read as XML the way the peer reads it: elements by their local name
// (any prefix), attribute values and text after entities, character
// references and CDATA are resolved. The content of the SASL elements, of
// <password> and <digest> and of a signalling <rtc> whose command carries
// credentials (RtcIq::isCredentialCommand) is masked;
// so are the session's own secrets and tokens wherever they stand. A message
// that does not read as XML is masked whole.
//
// The library logs the stream in pieces: a piece may hold several stanzas,
// open the stream (its header stays open) or close it. Those read as XML;
// anything else left open, or cut inside markup, does not.
class XmppLogMasker
{
public:
    // Texts masked wherever they appear (the sign-in password, the link's
    // token); empty texts are ignored.
    void setSecrets(const QStringList &secrets);

    // A piece of the stream as the log shows it: one complete element
    // re-indented by two spaces per level; other pieces as they are when
    // nothing in them is secret, else written out again with the secrets
    // masked; "***" with the length when the piece does not read as XML.
    QString stanzas(const QString &piece) const;

    // Text that is not XML (the library's own messages): the session's
    // secrets and every token masked.
    QString text(const QString &text) const;

private:
    QStringList mSecrets;
};
