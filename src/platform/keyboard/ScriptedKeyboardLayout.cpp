/*
 * A test layout that answers toUnicode from answers the test has scripted. Answers are keyed by
 * (virtual key << 8) | modifiers, so each modifier combination is scripted on its own. Every
 * toUnicode call is recorded before the lookup, so the test can check which keys and modifiers
 * were asked.
 */
#include "platform/keyboard/ScriptedKeyboardLayout.h"

#include "platform/keyboard/VirtualKeys.h"

namespace platform {

ScriptedKeyboardLayout::ScriptedKeyboardLayout(const QString &name) : m_name(name)
{
}

void ScriptedKeyboardLayout::setDeadKey(quint32 virtualKey, int modifiers)
{
    Answer answer;
    answer.dead = true;
    // insert replaces an earlier answer for the same key and modifiers, so the last setter called
    // wins.
    m_answers.insert(keyOf(virtualKey, modifiers), answer);
}

void ScriptedKeyboardLayout::setText(quint32 virtualKey, int modifiers, const QString &text)
{
    Answer answer;
    answer.text = text;
    m_answers.insert(keyOf(virtualKey, modifiers), answer);
}

void ScriptedKeyboardLayout::setKeyScan(char16_t character, quint16 result)
{
    m_keyScans.insert(character, result);
}

QString ScriptedKeyboardLayout::name() const
{
    return m_name;
}

int ScriptedKeyboardLayout::modifiersOf(const quint8 *keyState)
{
    const auto down = [keyState](quint32 a, quint32 b, quint32 c) {
        // A modifier counts when its generic, left or right entry has the down bit. For example,
        // right Shift alone gives Shift.
        return ((keyState[a] | keyState[b] | keyState[c]) & kKeyDownBit) != 0;
    };
    int modifiers = NoModifier;
    if (down(vk::Shift, vk::LShift, vk::RShift))
        modifiers |= Shift;
    if (down(vk::Control, vk::LControl, vk::RControl))
        modifiers |= Control;
    if (down(vk::Menu, vk::LMenu, vk::RMenu))
        modifiers |= Alt;
    return modifiers;
}

int ScriptedKeyboardLayout::toUnicode(quint32 virtualKey, quint32 scanCode, const quint8 *keyState, char16_t *buffer,
                                      int bufferSize, quint32 flags)
{
    Q_UNUSED(scanCode);
    Q_UNUSED(flags);
    const int modifiers = modifiersOf(keyState);
    // The call is recorded before the lookup, so unscripted keys appear in calls() too.
    m_calls.append({virtualKey, modifiers, (keyState[vk::Capital] & kToggledBit) != 0});
    const auto it = m_answers.constFind(keyOf(virtualKey, modifiers));
    if (it == m_answers.constEnd())
        return 0;
    if (it->dead)
        return -1;
    // Text longer than bufferSize is cut to bufferSize units.
    const int written = qMin(int(it->text.size()), bufferSize);
    for (int i = 0; i < written; ++i)
        buffer[i] = char16_t(it->text.at(i).unicode());
    return written;
}

quint16 ScriptedKeyboardLayout::vkKeyScan(char16_t character) const
{
    // Characters that were not scripted give 0xFFFF.
    return m_keyScans.value(character, 0xFFFF);
}

} // namespace platform
