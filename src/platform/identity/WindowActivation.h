#pragma once

#include <QtGlobal>

namespace platform {

// Brings one of this process's own top-level windows to the front, found by
// its native handle. Windows of other processes are never touched.
class WindowActivation
{
public:
    static bool bringToTop(quintptr windowHandle);
};

} // namespace platform
