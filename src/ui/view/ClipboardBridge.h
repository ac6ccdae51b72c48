#pragma once

#include "ui/view/KeySequenceEntry.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

namespace platform {
class Clipboard;
}

namespace SkvViewer {

// The clipboard both ways: every local change goes out as a ClientCutText
// (and is turned into the key list of "Send Clipboard As Keys"); text from
// the remote side replaces the local text. Text we set ourselves comes back
// as a change notification and is not echoed to the remote side.
class ClipboardBridge : public QObject
{
    Q_OBJECT
public:
    // The clipboard is not owned; its change notifications drive the bridge.
    explicit ClipboardBridge(platform::Clipboard *clipboard, QObject *parent = nullptr);

    // The key list of the last local change.
    const KeySequence &keySequence() const { return mKeys; }
    // Rebuilds the key list from the text; false (and an empty list) when a
    // character has no key on the US layout.
    bool buildKeySequence(const QString &text);

public slots:
    // A local change (connected to the clipboard by the constructor).
    void slotClipboardChanged();
    // Text from the remote side.
    void slotSetClipboardText(const QString &text);

signals:
    // One ClientCutText message.
    void sendMessage(const QByteArray &message);
    // Whether the local text can be typed as keys; emitted only when text was read.
    void clipboardKeysAvailable(bool available);

private:
    QPointer<platform::Clipboard> mClipboard;
    KeySequence mKeys;
    QString mRemoteText;
    bool mSettingRemoteText = false;
};

} // namespace SkvViewer
