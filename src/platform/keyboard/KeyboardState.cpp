/*
 * Defines the out-of-line virtual destructor of the keyboard state interface.
 */
#include "platform/keyboard/KeyboardState.h"

namespace platform {

KeyboardState::~KeyboardState() = default;

} // namespace platform
