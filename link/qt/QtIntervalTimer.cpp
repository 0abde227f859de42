#include "QtIntervalTimer.h"

QtIntervalTimer::QtIntervalTimer(std::chrono::milliseconds interval, std::function<void()> onTick)
    : m_onTick(std::move(onTick)) {
    // Coarse timers may fire 5 % early or late; the poll and the time-out
    // ticks are meant to come at their interval.
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(interval);
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
        if (m_onTick)
            m_onTick();
    });
}

void QtIntervalTimer::start() {
    if (!m_timer.isActive())
        m_timer.start();
}
