/*
 * Keeps one text with has-text and owned flags; each writer replaces all three and emits changed,
 * and only setText claims ownership and is counted.
 */
#include "platform/clipboard/FakeClipboard.h"

namespace platform {

FakeClipboard::FakeClipboard(QObject *parent)
    : Clipboard(parent)
{
}

void FakeClipboard::copyFromOtherProgram(const QString &text)
{
    mText = text;
    mHasText = true;
    mOwned = false;
    emit changed();
}

void FakeClipboard::copyNonText()
{
    mText.clear();
    mHasText = false;
    mOwned = false;
    emit changed();
}

void FakeClipboard::setText(const QString &text)
{
    ++mSetTextCalls;
    mText = text;
    mHasText = true;
    mOwned = true;
    emit changed();
}

} // namespace platform
