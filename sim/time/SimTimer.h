#pragma once

#include "IntervalTimer.h"
#include "SimScheduler.h"

#include <functional>
#include <optional>

// A repeating timer on simulated time, with the same start/stop rules as the
// program's: a start while running keeps the period; no tick after stop().
class SimTimer : public IntervalTimer {
public:
    SimTimer(SimScheduler& scheduler, qint64 interval, std::function<void()> onTick)
        : m_scheduler(scheduler)
        , m_interval(interval)
        , m_onTick(std::move(onTick)) {}
    ~SimTimer() override { stop(); }

    void start() override;
    void stop() override;
    bool isActive() const override { return m_pending.has_value(); }

private:
    void schedule(qint64 time);

    SimScheduler& m_scheduler;
    qint64 m_interval;
    std::function<void()> m_onTick;
    std::optional<SimScheduler::EventId> m_pending;
    bool m_inTick = false;
};
