#pragma once

#include <QtGlobal>

namespace settings {

// Tags a settings node with the bit that announces its change
// (Configuration::sig_onConfigChanged).
template<qulonglong Bit>
struct CfgEvent
{
    static constexpr qulonglong changeBit = Bit;
};

} // namespace settings
