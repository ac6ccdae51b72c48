#pragma once

#include <QtGlobal>

// Receives the key symbols that RfbKeySym makes of local key events.
class RfbKeySymListener
{
public:
    virtual ~RfbKeySymListener() = default;
    virtual void keySymEvent(quint32 keySym, bool down) = 0;
};
