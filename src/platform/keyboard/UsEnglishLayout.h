#pragma once

#include "platform/keyboard/TableKeyboardLayout.h"

namespace platform {

// The US English layout ("00000409"), as used for typing text on the remote.
class UsEnglishLayout : public TableKeyboardLayout
{
public:
    UsEnglishLayout();
};

} // namespace platform
