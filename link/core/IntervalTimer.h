#pragma once

// A repeating timer whose ticks arrive as events of the event loop. Starting a
// running timer keeps its period; after stop() no further tick is delivered.
class IntervalTimer {
public:
    virtual ~IntervalTimer() = default;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
};
