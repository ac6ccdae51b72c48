// Feeds arbitrary text to the XMPP traffic log's masking: no crash, the
// entry stays within its bound, the session's secrets and tokens never come
// out (nor does a reader find them in an element's text joined across the
// comments and instructions that split it), text that does not read is
// masked whole, and no word of a secret element's content, as a second XML
// parser reads it, reaches the log unless the piece also shows it openly.
// White space alone has no entry. The same text as the library's own message
// shows as the beginning of the whole text masked: cut after the masking,
// never inside a surrogate pair.
#include "signalling/AgentToken.h"
#include "signalling/XmppLogMasker.h"

#include <QDomDocument>
#include <QRegularExpression>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

const QString kPassword = QStringLiteral("hunter2");
const QString kToken = QStringLiteral("0123456789abcdef0123456789abcdef");

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

QString localName(const QString &qualified)
{
    return qualified.mid(qualified.lastIndexOf(QLatin1Char(':')) + 1);
}

bool hasSecretContent(const QDomElement &element)
{
    const QString name = localName(element.tagName());
    for (const char *secret : {"auth", "response", "challenge", "success", "password", "digest"}) {
        if (name == QLatin1String(secret))
            return true;
    }
    if (name != QLatin1String("rtc"))
        return false;
    const QDomNamedNodeMap attributes = element.attributes();
    for (int i = 0; i < attributes.count(); ++i) {
        const QDomAttr attribute = attributes.item(i).toAttr();
        if (localName(attribute.name()) == QLatin1String("command")
            && attribute.value().trimmed().compare(QLatin1String("cred"), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// What a reader of the log may see (names; values and text outside secret
// elements, adjacent text joined) and what stands inside secret elements.
void collect(const QDomNode &node, bool secret, QStringList &open, QStringList &hidden)
{
    QString text;
    for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (child.isCharacterData() && !child.isComment()) {
            text += child.nodeValue();
            continue;
        }
        (secret ? hidden : open) << text;
        text.clear();
        if (child.isElement()) {
            const QDomElement element = child.toElement();
            open << element.tagName();
            const QDomNamedNodeMap attributes = element.attributes();
            for (int i = 0; i < attributes.count(); ++i) {
                open << attributes.item(i).nodeName();
                (secret ? hidden : open) << attributes.item(i).nodeValue();
            }
            collect(child, secret || hasSecretContent(element), open, hidden);
        } else {
            (secret ? hidden : open) << child.nodeName() << child.nodeValue();
        }
    }
    (secret ? hidden : open) << text;
}

// Each run of an element's text between its child elements, joined across
// comments and instructions as a peer reads it.
void joinedTexts(const QDomNode &node, QStringList &texts)
{
    QString text;
    for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (child.isCharacterData() && !child.isComment()) {
            text += child.nodeValue();
        } else if (child.isElement()) {
            texts << text;
            text.clear();
            joinedTexts(child, texts);
        }
    }
    texts << text;
}

// The piece as a second parser reads it: inside a stream element, after the
// declaration when there is one.
bool readStream(const QString &piece, QDomDocument &document)
{
    QString body = piece;
    QString declaration;
    if (body.startsWith(QLatin1String("<?xml "))) {
        const int end = body.indexOf(QLatin1String("?>"));
        declaration = body.left(end + 2);
        body = body.mid(end + 2);
    }
    return document.setContent(declaration + QStringLiteral("<stream:stream>") + body + QStringLiteral("</stream:stream>"),
                               false);
}

// The second parser recurses once per level: pieces that might nest deeper
// than this are checked without it.
constexpr int kMaxParsedTags = 4000;

constexpr int kMaxSuffix = 32; // "... (N characters)"

bool cutInsidePair(const QString &entry)
{
    const int dots = entry.lastIndexOf(QLatin1String("... ("));
    return dots > 0 && entry.at(dots - 1).isHighSurrogate();
}

// The library's own message: the beginning of the whole text masked as the
// masker masks, and the piece's length after it when it was cut.
void checkText(const XmppLogMasker &masker, const QString &piece)
{
    const QString logged = masker.text(piece);
    if (logged.size() > XmppLogMasker::kMaxEntryChars + kMaxSuffix || cutInsidePair(logged))
        std::abort();
    QString whole = piece;
    whole.replace(kPassword, QStringLiteral("***")).replace(kToken, QStringLiteral("***"));
    whole = AgentToken::redacted(whole);
    const QString suffix = QStringLiteral("... (%1 characters)").arg(piece.size());
    if (logged == whole)
        return;
    if (!logged.endsWith(suffix) || !whole.startsWith(logged.left(logged.size() - suffix.size())))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qInstallMessageHandler(quiet);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString piece = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    XmppLogMasker masker;
    masker.setSecrets({kPassword, kToken});
    const QString logged = masker.stanzas(piece);
    checkText(masker, piece);

    const bool blank = std::all_of(piece.cbegin(), piece.cend(), [](QChar c) {
        return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r');
    });
    if (logged.isEmpty() != blank)
        std::abort();
    if (cutInsidePair(logged))
        std::abort();

    if (logged.contains(kPassword) || logged.contains(kToken) || AgentToken::redacted(logged) != logged)
        std::abort();
    if (logged.size() > XmppLogMasker::kMaxEntryChars + kMaxSuffix)
        std::abort();
    if (logged.startsWith(QLatin1String("*** (not XML"))) {
        if (logged != QStringLiteral("*** (not XML, %1 characters)").arg(piece.size()))
            std::abort();
        return 0;
    }
    if (piece.count(QLatin1Char('<')) + logged.count(QLatin1Char('<')) > kMaxParsedTags)
        return 0;

    // The entry as a reader of the log reads it.
    QDomDocument entry;
    if (readStream(logged, entry)) {
        QStringList texts;
        joinedTexts(entry.documentElement(), texts);
        for (const QString &text : qAsConst(texts)) {
            if (text.contains(kPassword) || AgentToken::redacted(text) != text)
                std::abort();
        }
    }

    // A second parser's reading of the piece as a whole stream.
    QDomDocument document;
    if (!readStream(piece, document))
        return 0;
    QStringList open;
    QStringList hidden;
    collect(document.documentElement(), false, open, hidden);
    const QString shown = open.join(QLatin1Char('\n'));
    static const QRegularExpression word(QStringLiteral("[0-9A-Za-z]{6,}"));
    for (const QString &secret : qAsConst(hidden)) {
        for (auto it = word.globalMatch(secret); it.hasNext();) {
            const QString w = it.next().captured();
            if (!shown.contains(w) && logged.contains(w))
                std::abort();
        }
    }
    return 0;
}
