#pragma once

// The one wait of the tests: the event loop runs (signals, timers, other
// threads' queued calls) until the condition holds or the time is up.
#include <QtTest>

#include <functional>

namespace testsupport {

// True once condition() holds, false when timeoutMs passed without it.
[[nodiscard]] inline bool waitFor(const std::function<bool()> &condition, int timeoutMs = 20000)
{
    return QTest::qWaitFor(condition, timeoutMs);
}

} // namespace testsupport
