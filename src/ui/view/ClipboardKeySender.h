#pragma once

#include "ui/view/KeySequenceEntry.h"

#include <QObject>
#include <QTimer>

#include <functional>

namespace SkvViewer {

// Types a clipboard key list from the event loop, a slice of strokes per
// turn, so that a long text neither freezes the window nor floods one turn.
class ClipboardKeySender : public QObject
{
    Q_OBJECT
public:
    // Receives each stroke as a virtual key and Windows key data (bit 31 for a release).
    using KeyProcessor = std::function<void(quint32 virtualKey, quint32 keyData)>;
    static constexpr int kStrokesPerSlice = 64;

    explicit ClipboardKeySender(KeyProcessor processor, QObject *parent = nullptr);

    // False (and nothing changes) while an earlier list is still being typed
    // or the list is empty.
    bool start(const KeySequence &keys);
    bool isTyping() const { return mNext < mKeys.size(); }
    int remaining() const { return mKeys.size() - mNext; }

signals:
    void finished();

private:
    void typeSlice();

    KeyProcessor mProcessor;
    KeySequence mKeys;
    int mNext = 0;
    QTimer mTimer;
};

} // namespace SkvViewer
