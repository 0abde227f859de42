#pragma once

#include "QtWakeUp.h"
#include "Runtime.h"

// The paced wait's platform in the real program: the monotonic clock and the
// Qt event loop of the GUI thread, which sleeps until an event or the wait's
// deadline wakes it.
class QtRuntime : public Runtime {
public:
    std::chrono::nanoseconds monotonicTime() override;
    void dispatchPendingEvents() override;
    void waitForEventsUntil(std::chrono::nanoseconds deadline) override;

private:
    QtWakeUp m_wakeUp;
};
