#pragma once

#include <QObject>

namespace settings {

// Carries the change announcement of the settings store: a writer that saved
// a node emits sig_onConfigChanged with that node's change bit.
class ConfigurationBase : public QObject
{
    Q_OBJECT
public:
    explicit ConfigurationBase(QObject *parent = nullptr);
    ~ConfigurationBase() override;

signals:
    void sig_onConfigChanged(qulonglong mask);
};

} // namespace settings
