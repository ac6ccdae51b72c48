#include "ui/view/ClipboardBridge.h"

#include "platform/clipboard/Clipboard.h"
#include "rfb/RfbMessages.h"
#include "ui/view/ClipboardKeySequence.h"

#include <QDebug>

namespace SkvViewer {

ClipboardBridge::ClipboardBridge(platform::Clipboard *clipboard, QObject *parent)
    : QObject(parent)
    , mClipboard(clipboard)
{
    if (mClipboard)
        connect(mClipboard, &platform::Clipboard::changed, this, &ClipboardBridge::slotClipboardChanged);
}

void ClipboardBridge::slotClipboardChanged()
{
    if (!mClipboard || !mClipboard->isAvailable())
        return;
    // Our own copy of the remote text, told back to us now or later.
    if (mSettingRemoteText || (mClipboard->ownsContent() && mClipboard->text() == mRemoteText))
        return;
    mKeys.clear();
    QString text;
    if (mClipboard->hasText()) {
        text = mClipboard->text();
        emit clipboardKeysAvailable(buildKeySequence(text));
    }
    // Lengths only: clipboard contents never reach the log.
    qDebug("Local clipboard changed: %d UTF-16 units, %d strokes", int(text.size()), int(mKeys.size()));
    // Also when no text could be read: the remote clipboard is then emptied.
    emit sendMessage(RfbMessages::clientCutText(text));
}

bool ClipboardBridge::buildKeySequence(const QString &text)
{
    mKeys.clear();
    return ClipboardKeySequence::build(text, mKeys);
}

void ClipboardBridge::slotSetClipboardText(const QString &text)
{
    if (!mClipboard || !mClipboard->isAvailable())
        return;
    mRemoteText = text;
    mSettingRemoteText = true;
    mClipboard->setText(text);
    mSettingRemoteText = false;
}

} // namespace SkvViewer
