#include "signalling/XmppLogMasker.h"

#include "logging/LogExcerpt.h"
#include "signalling/AgentToken.h"
#include "signalling/RtcIq.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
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

// An element open while reading: only what the reading still needs of it.
struct Frame
{
    bool secretContent;
    bool stream; // a stream header (any prefix)
};

bool isXmlSpace(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

// The fewest characters a token adds to the log in either form (escaping
// only adds; the indented form leaves out text and remarks between
// elements), so that the reading keeps no more tokens than fill an entry.
int leastWritten(const Token &token, bool outside)
{
    switch (token.kind) {
    case Token::Start: {
        int size = 1 + token.name.size(); // <name
        for (const auto &attribute : token.attributes)
            size += attribute.first.size() + attribute.second.size() + 4; //  a=""
        return size;
    }
    case Token::End:
        return 2; // />
    case Token::Text:
        return outside || token.whitespace ? 0 : token.text.size();
    case Token::Mask:
        return kMask.size();
    case Token::Comment:
        return outside ? 0 : token.text.size() + 7;
    case Token::Instruction:
        return outside ? 0 : token.name.size() + token.text.size() + 4;
    case Token::StreamEnd:
        return kStreamElement.size() + 3;
    }
    return 0;
}

// Pretty: one element, as a document's element, indented by two spaces per
// level down to kMaxIndentLevels (where and when the writer's own formatting
// breaks lines); otherwise everything, as compact as it came. Writing stops
// at the first token that ends past `stopAt` characters.
QString written(const std::vector<Token> &tokens, bool pretty, int stopAt)
{
    QString out;
    QXmlStreamWriter writer(&out);
    int depth = 0;
    // The writer's formatting state: a start tag still open, the last
    // element written was a start tag, text written since the last tag.
    bool inStart = false;
    bool lastWasStart = false;
    bool wroteText = false;
    const auto finishStart = [&](bool text) {
        const bool hadText = wroteText;
        wroteText = text;
        inStart = false;
        return hadText;
    };
    const auto indent = [&](int level) {
        // Also closes a start tag still open, as the writer would first.
        writer.writeCharacters(QLatin1Char('\n')
                               + QString(2 * std::min(level, XmppLogMasker::kMaxIndentLevels), QLatin1Char(' ')));
    };
    for (const Token &token : tokens) {
        if (out.size() > stopAt)
            break;
        const bool outside = depth == 0;
        switch (token.kind) {
        case Token::Start:
            if (pretty && !finishStart(false))
                indent(depth);
            writer.writeStartElement(token.name);
            for (const auto &attribute : token.attributes)
                writer.writeAttribute(attribute.first, attribute.second);
            inStart = lastWasStart = true;
            ++depth;
            break;
        case Token::End:
            if (pretty && !inStart && !finishStart(false) && !lastWasStart)
                indent(depth - 1);
            writer.writeEndElement(); // "/>" when nothing came after the start tag
            inStart = lastWasStart = false;
            --depth;
            break;
        case Token::Text:
        case Token::Mask:
            if (token.kind == Token::Mask || !pretty || (!outside && !token.whitespace)) {
                finishStart(true);
                writer.writeCharacters(token.kind == Token::Mask ? kMask : token.text);
            }
            break;
        case Token::Comment:
        case Token::Instruction:
            if (pretty && outside)
                break;
            if (pretty && !finishStart(false))
                indent(depth);
            if (token.kind == Token::Comment)
                writer.writeComment(token.text);
            else
                writer.writeProcessingInstruction(token.name, token.text);
            inStart = lastWasStart = false;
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

QString XmppLogMasker::masked(const QString &text) const
{
    QString out = text;
    for (const QString &secret : mSecrets)
        out.replace(secret, kMask);
    // Tokens in any address, also the ones that no link of ours carried.
    return AgentToken::redacted(out);
}

int XmppLogMasker::maskMargin() const
{
    // A token is at most 40 characters long.
    int longest = 64;
    for (const QString &secret : mSecrets)
        longest = std::max(longest, secret.size() + 64);
    return longest;
}

QString XmppLogMasker::bounded(const QString &text, int length)
{
    using logging::LogExcerpt;
    return LogExcerpt::ofMasked(text, length, kMaxEntryChars, LogExcerpt::Lines::Kept);
}

QString XmppLogMasker::text(const QString &text) const
{
    // Masked whole, then cut: each secret or token masked before the cut
    // draws what stood behind it closer, so no margin past the cut would do.
    return bounded(masked(text), text.size());
}

QString XmppLogMasker::stanzas(const QString &piece) const
{
    // White space between stanzas (a server's keep-alive) is no stanza.
    if (std::all_of(piece.cbegin(), piece.cend(), isXmlSpace))
        return QString();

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

    // Tokens are kept until they fill an entry and what the masking needs
    // beyond it; the rest of the piece is read to see whether it reads.
    const int keepUpTo = kMaxEntryChars + maskMargin();
    std::vector<Token> tokens;
    std::vector<int> tokenSizes; // leastWritten of each kept token
    int keptSize = 0;
    bool full = false;
    std::vector<Frame> open;
    bool anyMasked = false;
    int topElements = 0;
    bool topText = false;
    qint64 consumed = 0; // where the last whole token ended
    const auto maskedValue = [&](const QString &value) {
        QString out = masked(value);
        anyMasked = anyMasked || out != value;
        return out;
    };
    const auto inSecret = [&] { return !open.empty() && open.back().secretContent; };
    const auto keep = [&](Token token) {
        const int size = leastWritten(token, open.size() <= 1);
        tokens.push_back(std::move(token));
        tokenSizes.push_back(size);
        keptSize += size;
    };
    const auto addMask = [&] {
        anyMasked = true;
        if (tokens.empty() || tokens.back().kind != Token::Mask)
            keep({Token::Mask, {}, {}, {}});
    };

    // Adjacent text of one element, with the comments and instructions
    // between its parts: the peer reads the parts as one text, so a secret
    // split by markup is masked as one.
    size_t runStart = 0;
    QString runText;  // the parts as read
    QString runShown; // the parts as masked one by one
    const auto closeRun = [&] {
        if (tokens.size() - runStart > 1) {
            const QString joined = maskedValue(runText);
            if (joined != runShown) {
                for (size_t i = runStart; i < tokens.size(); ++i)
                    keptSize -= tokenSizes[i];
                tokens.resize(runStart);
                tokenSizes.resize(runStart);
                keep({Token::Text, {}, {}, joined, false});
            } else if (!std::all_of(runText.cbegin(), runText.cend(), isXmlSpace)) {
                // Blanks inside a text are its own: the indented form keeps
                // them, or leaving them out would join its other parts.
                for (size_t i = runStart; i < tokens.size(); ++i)
                    tokens[i].whitespace = false;
            }
        }
        runStart = tokens.size();
        runText.clear();
        runShown.clear();
    };

    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartDocument:
        case QXmlStreamReader::EndDocument:
            break;
        case QXmlStreamReader::StartElement: {
            if (open.empty()) { // the reading's own stream element
                open.push_back({false, false});
                break;
            }
            const QStringRef name = localName(reader.qualifiedName());
            if (open.size() == 1)
                ++topElements;
            if (full) {
                open.push_back({false, name == QLatin1String("stream")});
                break;
            }
            closeRun();
            const bool secretScope = inSecret();
            bool secretContent = secretScope || hasSecretContent(name);
            Token token{Token::Start, reader.qualifiedName().toString(), {}, {}};
            for (const QXmlStreamAttribute &attribute : reader.attributes()) {
                QString value = attribute.value().toString();
                if (secretScope && !value.isEmpty()) {
                    value = kMask;
                    anyMasked = true;
                } else {
                    value = maskedValue(value);
                }
                secretContent = secretContent || isCredCommand(name, attribute);
                token.attributes.emplace_back(attribute.qualifiedName().toString(), value);
            }
            open.push_back({secretContent, name == QLatin1String("stream")});
            keep(std::move(token));
            runStart = tokens.size();
            full = keptSize > keepUpTo;
            break;
        }
        case QXmlStreamReader::EndElement:
            if (open.empty())
                return whole;
            open.pop_back();
            if (full)
                break;
            closeRun();
            keep({open.empty() ? Token::StreamEnd : Token::End, {}, {}, {}});
            runStart = tokens.size();
            full = keptSize > keepUpTo;
            break;
        case QXmlStreamReader::Characters:
            topText = topText || (open.size() <= 1 && !reader.isWhitespace());
            if (full)
                break;
            if (inSecret()) {
                if (!reader.text().isEmpty())
                    addMask();
                break;
            } else {
                const QString read = reader.text().toString();
                const QString shown = maskedValue(read);
                runText += read;
                runShown += shown;
                keep({Token::Text, {}, {}, shown, reader.isWhitespace()});
            }
            break;
        case QXmlStreamReader::Comment:
            if (full)
                break;
            if (inSecret())
                addMask();
            else
                keep({Token::Comment, {}, {}, maskedValue(reader.text().toString())});
            break;
        case QXmlStreamReader::ProcessingInstruction:
            if (full)
                break;
            if (inSecret())
                addMask();
            else
                keep({Token::Instruction, maskedValue(reader.processingInstructionTarget().toString()), {},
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
        const bool streamOpen = open.size() == 2 && open.back().stream;
        if (open.size() != 1 && !streamOpen)
            return whole;
        for (int i = int(consumed); i < wrapped.size(); ++i) {
            if (!isXmlSpace(wrapped.at(i)))
                return whole;
        }
    }
    if (!full)
        closeRun();

    const bool document = open.size() == 1 && topElements == 1 && !topText;
    if (document || anyMasked || full)
        return bounded(masked(written(tokens, document, keepUpTo)), piece.size());
    return text(piece);
}
