#pragma once

#include <QObject>
#include <QString>

namespace platform {

// The system clipboard (never the X11 selection), reduced to what the viewer
// exchanges with the remote side: Unicode text.
class Clipboard : public QObject
{
    Q_OBJECT
public:
    explicit Clipboard(QObject *parent = nullptr);
    ~Clipboard() override;

    // False when the application has no clipboard at all.
    virtual bool isAvailable() const = 0;
    // The current content offers text.
    virtual bool hasText() const = 0;
    virtual QString text() const = 0;
    virtual void setText(const QString &text) = 0;
    // This process put the current content there.
    virtual bool ownsContent() const = 0;

signals:
    // The content changed, whoever changed it.
    void changed();
};

} // namespace platform
