/*
 * Makes repeating timers that tick on the scheduler's simulated time, with the interval in whole
 * milliseconds.
 */
#include "SimPlatform.h"

#include "SimTimer.h"

std::unique_ptr<IntervalTimer> SimPlatform::makeTimer(std::chrono::milliseconds interval,
                                                      std::function<void()> onTick) {
    return std::make_unique<SimTimer>(m_scheduler, interval.count(), std::move(onTick));
}
