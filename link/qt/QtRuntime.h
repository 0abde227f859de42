#pragma once

#include "Runtime.h"

// The paced wait's platform in the real program: the monotonic clock, a real
// 1 ms sleep and the Qt event loop of the GUI thread.
class QtRuntime : public Runtime {
public:
    quint32 tickCount() override;
    void sleepOneMillisecond() override;
    void dispatchPendingEvents() override;
};
