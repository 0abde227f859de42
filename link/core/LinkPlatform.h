#pragma once

#include "ByteChannel.h"
#include "IntervalTimer.h"
#include "Runtime.h"

#include <chrono>
#include <functional>
#include <memory>

// What a session with the instrument runs on: the serial line, timers, the
// paced wait's clock and event dispatch, and the event loop's queue. The
// program uses Qt; tests use simulated time.
class LinkPlatform {
public:
    virtual ~LinkPlatform() = default;
    virtual Runtime& runtime() = 0;
    virtual ByteChannel& channel() = 0;
    virtual std::unique_ptr<IntervalTimer> makeTimer(std::chrono::milliseconds interval,
                                                     std::function<void()> onTick) = 0;
    // Runs `step` from the event loop, after the events already waiting.
    virtual void post(std::function<void()> step) = 0;
};
