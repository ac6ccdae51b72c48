#include "Initializer.h"

namespace common {

Initializer::~Initializer() = default;

bool Initializer::deinitialize()
{
    return initialized.exchange(false);
}

} // namespace common
