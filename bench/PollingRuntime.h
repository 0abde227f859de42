#pragma once

#include "Runtime.h"

namespace bench {

// The paced wait as it was before it slept in the event loop, for the
// benchmark to run beside the program's own: the clock read in whole
// milliseconds, and between two dispatches a 1 ms sleep whatever happens.
// With WaitPumping's passes that is the old wait to the step: it ends after
// the first pass that begins `ms` ticks after its start.
class PollingRuntime : public Runtime {
public:
    std::chrono::nanoseconds monotonicTime() override;
    void dispatchPendingEvents() override;
    void waitForEventsUntil(std::chrono::nanoseconds deadline) override;
};

} // namespace bench
