#pragma once

#include <QTimer>

#include <chrono>
#include <memory>

class QSocketNotifier;

// Wakes the event loop of the thread that made it at a given time on the
// monotonic clock, so that a wait for events also ends at its deadline. On
// Linux a timerfd does it to the precision of the system's timers; elsewhere
// a precise QTimer, to the whole millisecond after it.
class QtWakeUp {
public:
    using Clock = std::chrono::steady_clock;

    QtWakeUp();
    ~QtWakeUp();
    QtWakeUp(const QtWakeUp&) = delete;
    QtWakeUp& operator=(const QtWakeUp&) = delete;

    // The loop wakes at `when` or a little later; a new time replaces the one
    // set before.
    void wakeAt(Clock::time_point when);

private:
    int m_timerFd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QTimer m_timer;
    // What the wake-up is set for: a wait that an event woke asks for the
    // same time again, and nothing needs to change then.
    Clock::time_point m_setFor;
};
