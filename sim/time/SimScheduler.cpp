/*
 * Keeps a simulated clock and the events waiting for it. The dispatching calls take due events out
 * one by one through runNextDue(), while waitForEventsUntil() only moves the clock and leaves the
 * events for a later dispatch.
 */
#include "SimScheduler.h"

#include <algorithm>

SimScheduler::EventId SimScheduler::at(qint64 time, std::function<void()> event) {
    const EventId id = m_nextId++;
    m_events.emplace(id, Event{time, std::move(event)});
    return id;
}

bool SimScheduler::runNextDue() {
    // Earliest due event; among equal times the one scheduled first.
    auto next = m_events.end();
    // The map runs in id order and ids only grow, so the strict comparison keeps the first
    // scheduled of equal times.
    for (auto it = m_events.begin(); it != m_events.end(); ++it) {
        if (it->second.time <= m_now &&
            (next == m_events.end() || it->second.time < next->second.time))
            next = it;
    }
    if (next == m_events.end())
        return false;
    // Taken out before it runs: the event may pause and dispatch others.
    std::function<void()> run = std::move(next->second.run);
    m_events.erase(next);
    run();
    return true;
}

void SimScheduler::dispatchPendingEvents() {
    // An event that schedules another for the present time is followed by that one in this same
    // loop.
    while (runNextDue()) {
    }
}

qint64 SimScheduler::nextEventTime() const {
    qint64 next = kNoEvent;
    for (const auto& [id, event] : m_events)
        next = std::min(next, event.time);
    return next;
}

void SimScheduler::waitForEventsUntil(std::chrono::nanoseconds deadline) {
    const qint64 next = nextEventTime();
    // An event already due ends the wait at once.
    if (next <= m_now)
        return;
    // The deadline counts from m_startTick and m_now from zero. Rounding up keeps a wait from
    // ending early: with a start of 100, a deadline of 102.3 ms becomes 3.
    const qint64 end = std::chrono::ceil<std::chrono::milliseconds>(deadline).count() - m_startTick;
    m_now = std::max(m_now + 1, std::min(next, end));
}

void SimScheduler::runFor(qint64 duration) {
    const qint64 end = m_now + duration;
    for (;;) {
        dispatchPendingEvents();
        const qint64 next = std::min(end, nextEventTime());
        // A handler that paused may have moved the clock past this time already, and it must not
        // go back.
        if (next > m_now)
            m_now = next;
        if (m_now >= end) {
            dispatchPendingEvents();
            return;
        }
    }
}

bool SimScheduler::runUntil(const std::function<bool()>& done, qint64 limit) {
    const qint64 end = m_now + limit;
    while (!done()) {
        if (m_now >= end)
            return false;
        // Steps of one millisecond, so that `done` is asked again after each.
        runFor(1);
    }
    return true;
}
