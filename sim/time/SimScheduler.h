#pragma once

#include "Runtime.h"

#include <QtGlobal>

#include <functional>
#include <map>

// Simulated time for the link: the clock moves only when the code sleeps or
// when the test lets the event loop run, and events (timer ticks, serial
// polls, clicks) run when their time has come, in time order. A whole read
// runs in milliseconds and identically every time.
class SimScheduler : public Runtime {
public:
    // The tick count starts at `startTick`, so tests can place a wait or a read
    // across the 32-bit wrap.
    explicit SimScheduler(quint32 startTick = 0)
        : m_startTick(startTick) {}

    quint32 tickCount() override { return m_startTick + static_cast<quint32>(m_now); }
    void sleepOneMillisecond() override { ++m_now; }
    void dispatchPendingEvents() override;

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

    quint32 m_startTick;
    qint64 m_now = 0;
    EventId m_nextId = 0;
    std::map<EventId, Event> m_events;
};
