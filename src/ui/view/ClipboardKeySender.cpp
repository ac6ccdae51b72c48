#include "ui/view/ClipboardKeySender.h"

#include "platform/keyboard/VirtualKeys.h"

#include <QDebug>

namespace SkvViewer {

ClipboardKeySender::ClipboardKeySender(KeyProcessor processor, QObject *parent)
    : QObject(parent)
    , mProcessor(std::move(processor))
{
    mTimer.setInterval(0);
    connect(&mTimer, &QTimer::timeout, this, &ClipboardKeySender::typeSlice);
}

bool ClipboardKeySender::start(const KeySequence &keys)
{
    if (isTyping()) {
        qDebug("Clipboard typing already runs, %d strokes left", remaining());
        return false;
    }
    if (keys.isEmpty())
        return false;
    mKeys = keys;
    mNext = 0;
    mTimer.start();
    return true;
}

void ClipboardKeySender::typeSlice()
{
    const int end = qMin(mNext + kStrokesPerSlice, mKeys.size());
    while (mNext < end) {
        const KeySequenceEntry entry = mKeys.at(mNext++);
        if (mProcessor)
            mProcessor(quint32(entry.virtualKey), entry.down ? 0u : platform::kKeyDataRelease);
    }
    if (mNext >= mKeys.size()) {
        mTimer.stop();
        mKeys.clear();
        mNext = 0;
        emit finished();
    }
}

} // namespace SkvViewer
