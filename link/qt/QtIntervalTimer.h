#pragma once

#include "IntervalTimer.h"

#include <QTimer>

#include <chrono>
#include <functional>

// A repeating QTimer whose ticks call one function.
class QtIntervalTimer : public IntervalTimer {
public:
    QtIntervalTimer(std::chrono::milliseconds interval, std::function<void()> onTick);

    // A running timer keeps its period: QTimer::start would restart it.
    void start() override;
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }
    std::chrono::milliseconds interval() const { return m_timer.intervalAsDuration(); }
    // Until the next tick; negative when stopped.
    std::chrono::milliseconds remainingTime() const { return m_timer.remainingTimeAsDuration(); }

private:
    QTimer m_timer;
    std::function<void()> m_onTick;
};
