#include "WaitPumping.h"

#include <algorithm>

void WaitPumping(Runtime& runtime, qint32 ms) {
    const std::chrono::nanoseconds start = runtime.monotonicTime();
    const std::chrono::nanoseconds deadline = start + std::chrono::milliseconds(std::max(ms, 0));
    // The clock is read at the top of each pass, so the pass that finds the
    // time over still dispatches what is pending at the end.
    std::chrono::nanoseconds passBegan{};
    do {
        passBegan = runtime.monotonicTime();
        runtime.dispatchPendingEvents();
        runtime.waitForEventsUntil(deadline);
    } while (passBegan < deadline);
}
