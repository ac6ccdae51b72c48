#pragma once

#include <QObject>

namespace settings {

// Turns the change bits of the settings store into specific signals: the
// proxy node's bit (0x800) and the environment node's bit (0x10).
class Subscriber : public QObject
{
    Q_OBJECT
public:
    static Subscriber &instance();

    void onConfigChanged(qulonglong mask);

signals:
    void sig_onLangChanged();
    void sig_onProxyChanged();

private:
    explicit Subscriber(QObject *parent = nullptr);
};

} // namespace settings
