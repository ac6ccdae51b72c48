#pragma once

#include <atomic>

namespace common {

// Base of objects that are shut down explicitly before the process ends
// (the settings store, the log providers). deinitialize() reports whether
// there was anything to shut down, so a second call is harmless.
class Initializer
{
public:
    Initializer() = default;
    virtual ~Initializer();
    Initializer(const Initializer &) = delete;
    Initializer &operator=(const Initializer &) = delete;

    // Clears the flag and returns its previous value.
    virtual bool deinitialize();

    bool isInitialized() const { return initialized.load(); }

protected:
    std::atomic<bool> initialized{false};
};

} // namespace common
