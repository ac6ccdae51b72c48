#include "platform/clipboard/QtClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace platform {

QtClipboard::QtClipboard(QObject *parent)
    : Clipboard(parent)
{
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        mClipboard = QGuiApplication::clipboard();
    if (mClipboard) {
        connect(mClipboard, &QClipboard::changed, this, [this](QClipboard::Mode mode) {
            if (mode == QClipboard::Clipboard)
                emit changed();
        });
    }
}

QtClipboard::~QtClipboard() = default;

bool QtClipboard::isAvailable() const
{
    return mClipboard != nullptr;
}

bool QtClipboard::hasText() const
{
    if (!mClipboard)
        return false;
    const QMimeData *data = mClipboard->mimeData(QClipboard::Clipboard);
    return data && data->hasText();
}

QString QtClipboard::text() const
{
    return mClipboard ? mClipboard->text(QClipboard::Clipboard) : QString();
}

void QtClipboard::setText(const QString &text)
{
    if (mClipboard)
        mClipboard->setText(text, QClipboard::Clipboard);
}

bool QtClipboard::ownsContent() const
{
    return mClipboard && mClipboard->ownsClipboard();
}

} // namespace platform
