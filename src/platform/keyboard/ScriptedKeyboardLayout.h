#pragma once

#include "platform/keyboard/KeyboardLayout.h"

#include <QHash>
#include <QVector>

namespace platform {

// A layout for tests: each (virtual key, held modifiers) answers what the test
// scripted — a dead key, any text (several characters, control characters,
// surrogate pairs) or nothing — and every translation is recorded.
class ScriptedKeyboardLayout : public KeyboardLayout
{
public:
    // Modifiers as read from the key state, any of generic/left/right.
    enum Modifier { NoModifier = 0, Shift = 0x1, Control = 0x2, Alt = 0x4 };

    struct Call
    {
        quint32 virtualKey;
        int modifiers;
        bool capsToggled;
    };

    explicit ScriptedKeyboardLayout(const QString &name = QStringLiteral("scripted"));

    void setDeadKey(quint32 virtualKey, int modifiers = NoModifier);
    void setText(quint32 virtualKey, int modifiers, const QString &text);
    void setKeyScan(char16_t character, quint16 result);

    const QVector<Call> &calls() const { return m_calls; }
    void clearCalls() { m_calls.clear(); }

    QString name() const override;
    int toUnicode(quint32 virtualKey, quint32 scanCode, const quint8 *keyState, char16_t *buffer, int bufferSize,
                  quint32 flags) override;
    quint16 vkKeyScan(char16_t character) const override;

    static int modifiersOf(const quint8 *keyState);

private:
    struct Answer
    {
        bool dead = false;
        QString text;
    };

    static quint32 keyOf(quint32 virtualKey, int modifiers) { return (virtualKey << 8) | quint32(modifiers); }

    QString m_name;
    QHash<quint32, Answer> m_answers;
    QHash<char16_t, quint16> m_keyScans;
    QVector<Call> m_calls;
};

} // namespace platform
