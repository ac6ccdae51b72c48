#pragma once

#include "platform/clipboard/Clipboard.h"

#include <QPointer>

class QClipboard;

namespace platform {

// The application's QClipboard (X11: the CLIPBOARD selection).
class QtClipboard : public Clipboard
{
    Q_OBJECT
public:
    explicit QtClipboard(QObject *parent = nullptr);
    ~QtClipboard() override;

    bool isAvailable() const override;
    bool hasText() const override;
    QString text() const override;
    void setText(const QString &text) override;
    bool ownsContent() const override;

private:
    QPointer<QClipboard> mClipboard;
};

} // namespace platform
