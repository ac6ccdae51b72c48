#pragma once

#include <QString>

namespace settings {

// The service environment's name and location ("Environment").
struct EnvOptions
{
    QString name;
    QString location;
};

} // namespace settings
