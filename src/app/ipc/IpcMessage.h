#pragma once

#include <QString>
#include <QVariant>

// One message of the controller link: a command name, ":" and a payload. On
// the wire each message is UTF-8 text ended by one NUL byte.
QVariant ipcMessagePart(const QString &text, int which);

struct IpcMessage
{
    QString command;
    QVariant payload;

    static IpcMessage fromText(const QString &text);
    QString toText() const;

    // Command names are matched without regard to letter case.
    bool isCommand(const char *name) const { return command.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; }
};
