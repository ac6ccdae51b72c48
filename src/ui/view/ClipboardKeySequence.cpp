#include "ui/view/ClipboardKeySequence.h"

#include "platform/keyboard/UsEnglishLayout.h"
#include "platform/keyboard/VirtualKeys.h"

#include <QDebug>

#include <iterator>

namespace SkvViewer {

namespace {

constexpr quint16 kNoKey = 0xFFFF;

// Modifiers of the VkKeyScan shift byte, pressed in this order and released in reverse.
constexpr struct
{
    int flag;
    int virtualKey;
} kModifiers[] = {
    {platform::kShiftFlag, int(platform::vk::Shift)},
    {platform::kControlFlag, int(platform::vk::Control)},
    {platform::kAltFlag, int(platform::vk::Menu)},
};

void appendKey(KeySequence &keys, int virtualKey, int shiftFlags)
{
    for (const auto &m : kModifiers) {
        if (shiftFlags & m.flag)
            keys.append({m.virtualKey, true});
    }
    keys.append({virtualKey, true});
    keys.append({virtualKey, false});
    for (int i = int(std::size(kModifiers)) - 1; i >= 0; --i) {
        if (shiftFlags & kModifiers[i].flag)
            keys.append({kModifiers[i].virtualKey, false});
    }
}

} // namespace

platform::KeyboardLayout &ClipboardKeySequence::usLayout()
{
    static platform::UsEnglishLayout layout;
    return layout;
}

bool ClipboardKeySequence::build(const QString &text, KeySequence &keys)
{
    return build(text, usLayout(), keys);
}

bool ClipboardKeySequence::build(const QString &text, const platform::KeyboardLayout &layout, KeySequence &keys)
{
    keys.clear();
    const int count = qMin(text.size(), kMaxUnits);
    for (int i = 0; i < count; ++i) {
        const QChar ch = text.at(i);
        if (ch == QLatin1Char('\r') || ch == QLatin1Char('\n')) {
            // The US layout types LF as Ctrl+Return; a line break is Return.
            if (ch == QLatin1Char('\r') && i + 1 < count && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            appendKey(keys, int(platform::vk::Return), 0);
            continue;
        }
        const quint16 scan = layout.vkKeyScan(ch.unicode());
        if (scan == kNoKey) {
            // The text itself stays out of the log.
            qDebug("Char-to-key mapping failed at position %d of %d", i, count);
            keys.clear();
            return false;
        }
        appendKey(keys, scan & 0xFF, (scan >> 8) & (platform::kShiftFlag | platform::kControlFlag | platform::kAltFlag));
    }
    return true;
}

} // namespace SkvViewer
