#pragma once

#include "platform/media/MediaResult.h"

namespace platform {
namespace media {

// Start-up and shut-down of the media layer, counted: every startup() needs
// one shutdown(); objects of the layer are made only while it is started.
Result startup();
Result shutdown();
bool isStarted();
int startupCount();

// Per-thread initialisation of the calling thread for media work, counted
// per thread (the recorder initialises its own thread once per recording).
// Both return 0 on success.
Result initializeThread();
Result uninitializeThread();
int threadInitializationCount();

} // namespace media
} // namespace platform
