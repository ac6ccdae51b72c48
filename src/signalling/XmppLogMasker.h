#pragma once

#include <QString>
#include <QStringList>

// What the XMPP traffic log may show of the library's messages. A message
// is read as XML the way the peer reads it: elements by their local name
// (any prefix), attribute values and text after entities, character
// references and CDATA are resolved, and an element's adjacent text is one
// text whatever comments or instructions split it. The content of the SASL
// elements, of <password> and <digest> and of a signalling <rtc> whose
// command carries credentials (RtcIq::isCredentialCommand) is masked; so are
// the session's own secrets and tokens wherever they stand. A message that
// does not read as XML is masked whole.
//
// The library logs the stream in pieces: a piece may hold several stanzas,
// open the stream (its header stays open) or close it. Those read as XML;
// anything else left open, or cut inside markup, does not.
//
// A piece comes from a peer and may be as large and as deep as a server
// relays (hundreds of kilobytes, many thousands of levels): what it puts in
// the log is bounded, and so is what the masker holds of it while reading.
class XmppLogMasker
{
public:
    // What one piece may put in the log: elements deeper than this are
    // indented as this level, and an entry longer than this many characters
    // is cut there and followed by the piece's length, as in
    // "<message>...... (524288 characters)".
    static constexpr int kMaxIndentLevels = 16;
    static constexpr int kMaxEntryChars = 16 * 1024;

    // Texts masked wherever they appear (the sign-in password, the link's
    // token); empty texts are ignored.
    void setSecrets(const QStringList &secrets);

    // A piece of the stream as the log shows it: one complete element
    // re-indented by two spaces per level; other pieces as they are when
    // nothing in them is secret, else written out again with the secrets
    // masked; "***" with the length when the piece does not read as XML;
    // nothing (empty) for white space alone, which is no stanza.
    QString stanzas(const QString &piece) const;

    // Text that is not XML (the library's own messages): the session's
    // secrets and every token masked.
    QString text(const QString &text) const;

private:
    QString masked(const QString &text) const;
    // The entry for a piece of `length` characters: `text` (masked already)
    // cut to kMaxEntryChars, never inside a surrogate pair.
    static QString bounded(const QString &text, int length);
    // How far past the bound a text is kept until it is masked, so that no
    // secret or token across the cut escapes the masking.
    int maskMargin() const;

    QStringList mSecrets;
};
