#pragma once

#include <QtGlobal>

#include <chrono>

// What the paced wait needs from the platform: a monotonic clock, the dispatch
// of every pending event, and a wait for the next event that gives up at a
// deadline. The real program uses the monotonic clock and the Qt event loop;
// tests use simulated time.
class Runtime {
public:
    virtual ~Runtime() = default;

    // Time since an origin of the runtime's choosing, as finely as the
    // platform counts it. It never goes back and does not wrap in a program's
    // life.
    virtual std::chrono::nanoseconds monotonicTime() = 0;
    // Handles every event that is waiting and returns.
    virtual void dispatchPendingEvents() = 0;
    // Blocks until an event comes or `deadline` (on the monotonic clock) has
    // come, whichever is first, and may handle what came. It may return
    // earlier; a deadline already past need not block at all.
    virtual void waitForEventsUntil(std::chrono::nanoseconds deadline) = 0;

    // The monotonic time in whole milliseconds, cut to 32 bits like the
    // system tick count that the read loop's deadline is written for: it
    // wraps, and is compared by differences modulo 2^32.
    quint32 tickCount() {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(monotonicTime());
        return static_cast<quint32>(ms.count());
    }
};
