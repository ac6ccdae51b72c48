#include "signalling/XmppLogMasker.h"

#include "signalling/AgentToken.h"
#include "signalling/RtcIq.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <utility>
#include <vector>

namespace {

const QString kMask = QStringLiteral("***");
// The element that opens and closes the stream; every piece is read inside
// one, so that the stream's own end tag closes it.
const QString kStreamElement = QStringLiteral("stream:stream");

QStringRef localName(const QStringRef &qualified)
{
    const int colon = qualified.lastIndexOf(QLatin1Char(':'));
    return colon < 0 ? qualified : qualified.mid(colon + 1);
}

// Elements whose content is secret: what SASL exchanges (the client's
// proof, the server's challenge and its signature) and the legacy sign-in's
// password and its digest.
bool hasSecretContent(const QStringRef &name)
{
    for (const char *secret : {"auth", "response", "challenge", "success", "password", "digest"}) {
        if (name == QLatin1String(secret))
            return true;
    }
    return false;
}

// A signalling command that carries TURN credentials.
bool isCredCommand(const QStringRef &element, const QXmlStreamAttribute &attribute)
{
    const QStringRef value = attribute.value();
    return element == QLatin1String(RtcIq::kElement) && localName(attribute.qualifiedName()) == QLatin1String("command")
        && RtcIq::isCredentialCommand(QStringView(value.unicode(), value.size()));
}

// The piece as the reader saw it, secrets already masked.
struct Token
{
    enum Kind { Start, End, Text, Mask, Comment, Instruction, StreamEnd };
    Kind kind;
    QString name; // element, or instruction target
    std::vector<std::pair<QString, QString>> attributes;
    QString text; // characters, comment, or instruction data
    bool whitespace = false;
};

struct Frame
{
    QString name;
    bool secretContent;
};

bool isXmlSpace(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

// Pretty: one element indented by two spaces per level, as a document's
// element; otherwise everything, as compact as it came.
QString written(const std::vector<Token> &tokens, bool pretty)
{
    QString out;
    QXmlStreamWriter writer(&out);
    writer.setAutoFormatting(pretty);
    writer.setAutoFormattingIndent(2);
    int depth = 0;
    for (const Token &token : tokens) {
        const bool outside = depth == 0;
        switch (token.kind) {
        case Token::Start:
            writer.writeStartElement(token.name);
            for (const auto &attribute : token.attributes)
                writer.writeAttribute(attribute.first, attribute.second);
            ++depth;
            break;
        case Token::End:
            writer.writeEndElement();
            --depth;
            break;
        case Token::Text:
            if (!pretty || (!outside && !token.whitespace))
                writer.writeCharacters(token.text);
            break;
        case Token::Mask:
            writer.writeCharacters(kMask);
            break;
        case Token::Comment:
            if (!pretty || !outside)
                writer.writeComment(token.text);
            break;
        case Token::Instruction:
            if (!pretty || !outside)
                writer.writeProcessingInstruction(token.name, token.text);
            break;
        case Token::StreamEnd:
            writer.writeCharacters(QString()); // completes a start tag still open
            out += QLatin1String("</") + kStreamElement + QLatin1Char('>');
            break;
        }
    }
    // The stream the piece opened stays open: its start tag, complete.
    if (depth > 0)
        writer.writeCharacters(QString());
    return pretty ? out.trimmed() : out;
}

} // namespace

void XmppLogMasker::setSecrets(const QStringList &secrets)
{
    mSecrets.clear();
    for (const QString &secret : secrets) {
        if (!secret.isEmpty())
            mSecrets << secret;
    }
}

QString XmppLogMasker::text(const QString &text) const
{
    QString out = text;
    for (const QString &secret : mSecrets)
        out.replace(secret, kMask);
    // Tokens in any address, also the ones that no link of ours carried.
    return AgentToken::redacted(out);
}

QString XmppLogMasker::stanzas(const QString &piece) const
{
    const QString whole = QStringLiteral("%1 (not XML, %2 characters)").arg(kMask).arg(piece.size());

    // Read inside a stream element, after the declaration when there is one.
    int bodyStart = 0;
    if (piece.startsWith(QLatin1String("<?xml")) && piece.size() > 5 && isXmlSpace(piece.at(5))) {
        const int end = piece.indexOf(QLatin1String("?>"));
        if (end < 0)
            return whole;
        bodyStart = end + 2;
    }
    const QString wrapped = piece.left(bodyStart) + QLatin1Char('<') + kStreamElement + QLatin1Char('>') + piece.mid(bodyStart);
    QXmlStreamReader reader(wrapped);
    reader.setNamespaceProcessing(false);

    std::vector<Token> tokens;
    std::vector<Frame> open;
    bool masked = false;
    int topElements = 0;
    bool topText = false;
    qint64 consumed = 0; // where the last whole token ended
    const auto maskedValue = [&](const QString &value) {
        QString out = text(value);
        masked = masked || out != value;
        return out;
    };
    const auto inSecret = [&] { return !open.empty() && open.back().secretContent; };
    const auto addMask = [&] {
        masked = true;
        if (tokens.empty() || tokens.back().kind != Token::Mask)
            tokens.push_back({Token::Mask, {}, {}, {}});
    };

    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartDocument:
        case QXmlStreamReader::EndDocument:
            break;
        case QXmlStreamReader::StartElement: {
            if (open.empty()) { // the reading's own stream element
                open.push_back({kStreamElement, false});
                break;
            }
            const bool secretScope = inSecret();
            const QStringRef name = localName(reader.qualifiedName());
            bool secretContent = secretScope || hasSecretContent(name);
            Token token{Token::Start, reader.qualifiedName().toString(), {}, {}};
            for (const QXmlStreamAttribute &attribute : reader.attributes()) {
                QString value = attribute.value().toString();
                if (secretScope && !value.isEmpty()) {
                    value = kMask;
                    masked = true;
                } else {
                    value = maskedValue(value);
                }
                secretContent = secretContent || isCredCommand(name, attribute);
                token.attributes.emplace_back(attribute.qualifiedName().toString(), value);
            }
            if (open.size() == 1)
                ++topElements;
            open.push_back({token.name, secretContent});
            tokens.push_back(std::move(token));
            break;
        }
        case QXmlStreamReader::EndElement:
            if (open.empty())
                return whole;
            open.pop_back();
            tokens.push_back({open.empty() ? Token::StreamEnd : Token::End, {}, {}, {}});
            break;
        case QXmlStreamReader::Characters:
            if (inSecret()) {
                if (!reader.text().isEmpty())
                    addMask();
                break;
            }
            topText = topText || (open.size() <= 1 && !reader.isWhitespace());
            tokens.push_back({Token::Text, {}, {}, maskedValue(reader.text().toString()), reader.isWhitespace()});
            break;
        case QXmlStreamReader::Comment:
            if (inSecret())
                addMask();
            else
                tokens.push_back({Token::Comment, {}, {}, maskedValue(reader.text().toString())});
            break;
        case QXmlStreamReader::ProcessingInstruction:
            if (inSecret())
                addMask();
            else
                tokens.push_back({Token::Instruction, maskedValue(reader.processingInstructionTarget().toString()), {},
                                  maskedValue(reader.processingInstructionData().toString())});
            break;
        case QXmlStreamReader::Invalid:
            break;
        default: // a DTD or an entity it declares: never in a stream
            return whole;
        }
        if (!reader.hasError())
            consumed = reader.characterOffset();
    }

    // The piece may end with the stream it opened still open; anything else
    // left open, or cut inside markup, does not read.
    if (reader.hasError()) {
        if (reader.error() != QXmlStreamReader::PrematureEndOfDocumentError)
            return whole;
        const bool streamOpen = open.size() == 2 && localName(QStringRef(&open.back().name)) == QLatin1String("stream");
        if (open.size() != 1 && !streamOpen)
            return whole;
        for (int i = int(consumed); i < wrapped.size(); ++i) {
            if (!isXmlSpace(wrapped.at(i)))
                return whole;
        }
    }

    const bool document = open.size() == 1 && topElements == 1 && !topText;
    if (document)
        return text(written(tokens, true));
    return text(masked ? written(tokens, false) : piece);
}
