#pragma once

#include <QtGlobal>

// What the paced wait needs from the platform: a wrapping millisecond tick
// count, a 1 ms sleep and the dispatch of every pending event. The real program
// uses the monotonic clock and the Qt event loop; tests use simulated time.
class Runtime {
public:
    virtual ~Runtime() = default;
    virtual quint32 tickCount() = 0;
    virtual void sleepOneMillisecond() = 0;
    virtual void dispatchPendingEvents() = 0;
};
