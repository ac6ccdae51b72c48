#pragma once

#include "platform/keyboard/KeyboardState.h"

#include <QSet>

namespace platform {

// Key and toggle states set by a test, with a layout of the test's choosing.
class FakeKeyboardState : public KeyboardState
{
public:
    explicit FakeKeyboardState(KeyboardLayout *layout);

    void setLayout(KeyboardLayout *layout) { m_layout = layout; }
    void setToggled(quint32 virtualKey, bool toggled);
    void setKeyDown(quint32 virtualKey, bool down);

    KeyboardLayout &currentLayout() override;
    bool isToggled(quint32 virtualKey) const override;
    bool isKeyDown(quint32 virtualKey) const override;

private:
    KeyboardLayout *m_layout;
    QSet<quint32> m_toggled;
    QSet<quint32> m_down;
};

} // namespace platform
