/*
 * Makes the console platform's repeating timers on the scheduler's simulated time, so that they
 * tick only as its events are run.
 */
#include "SimConsolePlatform.h"

#include "SimTimer.h"

namespace consoletest {

std::unique_ptr<IntervalTimer> SimConsolePlatform::makeTimer(std::chrono::milliseconds interval,
                                                             std::function<void()> onTick) {
    return std::make_unique<SimTimer>(m_scheduler, interval.count(), std::move(onTick));
}

} // namespace consoletest
