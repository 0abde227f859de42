#pragma once

#include "LinkPlatform.h"
#include "SimScheduler.h"

// A session's platform on simulated time: the scheduler is the clock, the
// event loop and the timers' source; the serial line is the test's.
class SimPlatform : public LinkPlatform {
public:
    SimPlatform(SimScheduler& scheduler, ByteChannel& channel)
        : m_scheduler(scheduler)
        , m_channel(channel) {}

    Runtime& runtime() override { return m_scheduler; }
    ByteChannel& channel() override { return m_channel; }
    std::unique_ptr<IntervalTimer> makeTimer(std::chrono::milliseconds interval,
                                             std::function<void()> onTick) override;
    void post(std::function<void()> step) override { m_scheduler.after(0, std::move(step)); }

private:
    SimScheduler& m_scheduler;
    ByteChannel& m_channel;
};
