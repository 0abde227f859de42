#pragma once

#include "Runtime.h"

#include <QtGlobal>

#include <functional>
#include <limits>
#include <map>

// Simulated time for the link: the clock moves only when a wait jumps to its
// next event, when a handler holds the thread, or when the test lets the event
// loop run, and events (timer ticks, serial polls, clicks) run when their time
// has come, in time order. A whole read runs in milliseconds and identically
// every time.
class SimScheduler : public Runtime {
public:
    // The tick count starts at `startTick`, so tests can place a wait or a read
    // across the 32-bit wrap.
    explicit SimScheduler(quint32 startTick = 0)
        : m_startTick(startTick) {}

    std::chrono::nanoseconds monotonicTime() override {
        return std::chrono::milliseconds(static_cast<qint64>(m_startTick) + m_now);
    }
    void dispatchPendingEvents() override;
    // Jumps to the next event or to the deadline, whichever is first, and
    // handles nothing itself. Simulated time counts whole milliseconds and a
    // real wait always takes some time, so it moves the clock on by one at
    // least: a pause of ms ends ms + 1 after it began.
    void waitForEventsUntil(std::chrono::nanoseconds deadline) override;

    // A handler that keeps the thread busy for 1 ms: the clock moves on and no
    // event is handled.
    void sleepOneMillisecond() { ++m_now; }

    // Milliseconds since the simulation began.
    qint64 now() const { return m_now; }

    using EventId = quint64;
    EventId at(qint64 time, std::function<void()> event);
    EventId after(qint64 delay, std::function<void()> event) {
        return at(m_now + delay, std::move(event));
    }
    void cancel(EventId id) { m_events.erase(id); }

    // The idle event loop: runs every event due up to now + duration, jumping
    // from one event to the next, and ends at that time or later (a handler
    // that pauses keeps its own time).
    void runFor(qint64 duration);
    // Runs the idle loop until `done` holds or `limit` ms have passed; returns
    // whether `done` held.
    bool runUntil(const std::function<bool()>& done, qint64 limit);

private:
    struct Event {
        qint64 time;
        std::function<void()> run;
    };
    bool runNextDue();
    // The time of the earliest event; the end of time when there is none.
    qint64 nextEventTime() const;

    static constexpr qint64 kNoEvent = std::numeric_limits<qint64>::max();

    quint32 m_startTick;
    qint64 m_now = 0;
    EventId m_nextId = 0;
    std::map<EventId, Event> m_events;
};
