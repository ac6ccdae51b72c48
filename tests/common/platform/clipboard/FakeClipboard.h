#pragma once

#include "platform/clipboard/Clipboard.h"

namespace platform {

// A clipboard for tests: other programs' copies are played with
// copyFromOtherProgram; setText is this process's own, as on a real desktop.
class FakeClipboard : public Clipboard
{
    Q_OBJECT
public:
    explicit FakeClipboard(QObject *parent = nullptr);

    // Another program copied text, or (null text) something that is no text.
    void copyFromOtherProgram(const QString &text);
    void copyNonText();
    void setAvailable(bool available) { mAvailable = available; }

    int setTextCalls() const { return mSetTextCalls; }

    bool isAvailable() const override { return mAvailable; }
    bool hasText() const override { return mHasText; }
    QString text() const override { return mText; }
    void setText(const QString &text) override;
    bool ownsContent() const override { return mOwned; }

private:
    bool mAvailable = true;
    bool mHasText = false;
    bool mOwned = false;
    QString mText;
    int mSetTextCalls = 0;
};

} // namespace platform
