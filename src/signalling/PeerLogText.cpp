/*
 * Tokens are masked before the excerpt is taken, while the reported length is the unmasked text's.
 */
#include "signalling/PeerLogText.h"

#include "logging/LogExcerpt.h"
#include "signalling/AgentToken.h"

QString PeerLogText::of(const QString &text)
{
    return logging::LogExcerpt::ofMasked(AgentToken::redacted(text), text.size());
}
