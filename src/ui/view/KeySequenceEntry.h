#pragma once

#include <QVector>

namespace SkvViewer {

// One step of the clipboard key list: a Windows virtual key pressed or released.
struct KeySequenceEntry
{
    int virtualKey = 0;
    bool down = false;

    bool operator==(const KeySequenceEntry &o) const { return virtualKey == o.virtualKey && down == o.down; }
};

using KeySequence = QVector<KeySequenceEntry>;

} // namespace SkvViewer
