#pragma once

#include <QObject>
#include <QString>

// A log collection requested for a session: reports its outcome once.
class LogCollectTask : public QObject
{
    Q_OBJECT
public:
    explicit LogCollectTask(QObject *parent = nullptr);

signals:
    void finished(const QString &jid, const QString &logEventId, int result, const QString &resultFile);
};
