/*
 * Measures a stanza's nesting with an iterative walk and, run as a client extension, swallows and
 * logs any stanza deeper than XmppStanzaLimits::kMaxDepth; a shallower stanza is left unhandled
 * for the rest of the client.
 */
#include "signalling/XmppStanzaGuard.h"

#include <QDomElement>

#include <algorithm>

int XmppStanzaGuard::depth(const QDomElement &element, int limit)
{
    int level = 1;
    int deepest = 1;
    QDomElement current = element;
    for (;;) {
        const QDomElement child = current.firstChildElement();
        if (!child.isNull()) {
            current = child;
            // Stops once past the limit: with a limit of 128, reaching a 129th level returns 129
            // at once.
            if (++level > limit)
                return level;
            deepest = std::max(deepest, level);
            continue;
        }
        // The next element after this one's subtree, up to the element's own end.
        for (;;) {
            // Back at the element itself: its siblings lie outside it, so the walk ends here.
            if (level == 1)
                return deepest;
            const QDomElement sibling = current.nextSiblingElement();
            if (!sibling.isNull()) {
                current = sibling;
                break;
            }
            current = current.parentNode().toElement();
            --level;
        }
    }
}

bool XmppStanzaGuard::handleStanza(const QDomElement &stanza)
{
    constexpr int kMaxDepth = XmppStanzaLimits::kMaxDepth;
    if (depth(stanza, kMaxDepth) <= kMaxDepth)
        return false;
    // The session's log masks the addresses' tokens.
    warning(QStringLiteral("Dropped a <%1> from %2: nested deeper than %3 levels")
                .arg(stanza.tagName(), stanza.attribute(QStringLiteral("from")))
                .arg(kMaxDepth));
    return true;
}
