#include "QtRuntime.h"

#include <QCoreApplication>
#include <QEventLoop>

std::chrono::nanoseconds QtRuntime::monotonicTime() {
    return QtWakeUp::Clock::now().time_since_epoch();
}

void QtRuntime::dispatchPendingEvents() {
    QCoreApplication::processEvents();
}

void QtRuntime::waitForEventsUntil(std::chrono::nanoseconds deadline) {
    if (monotonicTime() >= deadline)
        return;
    // The loop sleeps in the system until a window event, a timer, the serial
    // port or the wake-up at the deadline needs it, handles that, and returns.
    m_wakeUp.wakeAt(QtWakeUp::Clock::time_point(
        std::chrono::duration_cast<QtWakeUp::Clock::duration>(deadline)));
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}
