#pragma once

namespace settings {

// The viewer window's remembered choices ("Viewers/UIActions").
struct ViewersOptions
{
    bool specialKeysChecked = false;
};

} // namespace settings
