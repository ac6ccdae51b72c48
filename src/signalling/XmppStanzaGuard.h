#pragma once

#include "signalling/XmppStanzaLimits.h"

#include <QXmppClientExtension.h>

class QDomElement;

// Drops a stanza nested deeper than XmppStanzaLimits::kMaxDepth before the
// library reads it. The library copies an element it does not know (a message's or a
// presence's payload) recursively, at well over a kilobyte of stack per
// level, so that any account able to address ours could end the session's
// thread with a message a few thousand levels deep. No stanza of the
// signalling or of a server nests anywhere near the limit.
//
// XmppSocketGuard drops such a stanza before anything parses it, counting
// levels as depth() does; this one, the first of the client's extensions,
// holds where that guard cannot be put in place (a library whose stream is
// built otherwise). Qt's DOM parser, which builds the element first,
// recurses too, at a third of the cost: the thread that runs the session has
// a stack for the deepest stanza a server relays
// (XmppClient::kThreadStackSize).
class XmppStanzaGuard : public QXmppClientExtension
{
    Q_OBJECT

public:
    // True (handled: nobody reads it further) for a stanza nested too deep,
    // which is logged.
    bool handleStanza(const QDomElement &stanza) override;

    // Levels of elements in `element` (itself one, and every element one,
    // empty or not), counted up to `limit` and one more; without recursion,
    // in one walk over its elements.
    static int depth(const QDomElement &element, int limit);
};
