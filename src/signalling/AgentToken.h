#pragma once

#include <QRegularExpression>
#include <QString>

// The token that a connection link carries and that the XMPP addresses of
// the session (the agent's, the viewer's resource) repeat: 32 to 40 letters
// and digits. One definition serves finding a token in an address and
// keeping every token out of the log, so that the two cannot drift apart.
// Header only: the stand-in WebRTC plug-in masks with it too.
class AgentToken
{
public:
    AgentToken() = delete;

    static QString pattern() { return QStringLiteral("[0-9A-Za-z]{32,40}"); }

    // The token of an XMPP address's local part: the last run of token
    // characters between a hyphen and a dot; empty when there is none.
    static QString inLocalPart(const QString &localPart)
    {
        static const QRegularExpression expression(QStringLiteral("^.*-(%1)\\..*$").arg(pattern()));
        const QRegularExpressionMatch match = expression.match(localPart);
        return match.hasMatch() ? match.captured(1) : QString();
    }

    // The text with every run of token characters masked.
    static QString redacted(const QString &text)
    {
        static const QRegularExpression expression(pattern());
        QString out = text;
        return out.replace(expression, QStringLiteral("***"));
    }
};
