#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

class QLabel;

// Counts a confirmation dialog down to zero: each tick shows the remaining
// time on the dialog's label ("mm:ss", or "hh:mm:ss" from one hour up); the
// tick that finds nothing left stops the count and emits timeout once.
class ConfirmDlgDownCounter : public QObject
{
    Q_OBJECT
public:
    ConfirmDlgDownCounter(QLabel *label, int seconds, QObject *parent = nullptr);

    // Starts ticking, once a second unless told otherwise.
    void start(int intervalMs = 1000);
    int remainingSeconds() const { return mSeconds; }
    bool isRunning() const { return mTimer.isActive(); }

    static QString format(int seconds);

signals:
    void timeout();

public slots:
    void tick();

private:
    QPointer<QLabel> mLabel;
    int mSeconds;
    bool mTimedOut = false;
    QTimer mTimer;
};
