/*
 * Defines the out-of-line virtual destructor of the keyboard grab interface.
 */
#include "platform/keyboard/KeyboardGrab.h"

namespace platform {

KeyboardGrab::~KeyboardGrab() = default;

} // namespace platform
