#pragma once

#include "platform/keyboard/TableKeyboardLayout.h"

namespace platform {

// The German layout ("00000407"): QWERTZ, AltGr level, dead ^ ´ `, and the
// extra key 0xE2 for < > |.
class GermanLayout : public TableKeyboardLayout
{
public:
    GermanLayout();
};

} // namespace platform
