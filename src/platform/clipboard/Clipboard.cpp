#include "platform/clipboard/Clipboard.h"

namespace platform {

Clipboard::Clipboard(QObject *parent)
    : QObject(parent)
{
}

Clipboard::~Clipboard() = default;

} // namespace platform
