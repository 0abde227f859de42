#include "PollingRuntime.h"

#include <QCoreApplication>

#include <thread>

namespace bench {

namespace {

// The old wait slept this long between two dispatches, so that a pause did
// not keep a processor busy.
constexpr std::chrono::milliseconds kSleepStep{1};

} // namespace

std::chrono::nanoseconds PollingRuntime::monotonicTime() {
    // The tick count of old: the monotonic clock cut to whole milliseconds.
    return std::chrono::floor<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
}

void PollingRuntime::dispatchPendingEvents() {
    QCoreApplication::processEvents();
}

void PollingRuntime::waitForEventsUntil(std::chrono::nanoseconds) {
    std::this_thread::sleep_for(kSleepStep);
}

} // namespace bench
