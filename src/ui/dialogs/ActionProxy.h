#pragma once

#include <QObject>
#include <QVariant>

namespace app {

// A stand-in for one user action: it keeps the action's state and enabled
// flag and reports changes and triggers, so that several views of the action
// can follow it.
class ActionProxy : public QObject
{
    Q_OBJECT
public:
    explicit ActionProxy(const QVariant &state = QVariant(), bool enabled = true, QObject *parent = nullptr);

    QVariant state() const { return mState; }
    bool isEnabled() const { return mEnabled; }

signals:
    void enabledChanged(bool enabled);
    void triggered(const QVariant &state);
    void stateChanged(const QVariant &state);

public slots:
    void setEnabled(bool enabled);
    void setState(const QVariant &state);
    // A new state is reported as a change first; the trigger always follows.
    void trigger(const QVariant &state);

private:
    QVariant mState;
    bool mEnabled;
};

} // namespace app
