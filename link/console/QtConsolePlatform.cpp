/*
 * Makes Qt interval timers and queues steps on Qt's event loop, so that a posted step never runs
 * inside the call to post itself.
 */
#include "QtConsolePlatform.h"

#include "QtIntervalTimer.h"

#include <QMetaObject>

namespace console {

std::unique_ptr<IntervalTimer> QtConsolePlatform::makeTimer(std::chrono::milliseconds interval,
                                                            std::function<void()> onTick) {
    return std::make_unique<QtIntervalTimer>(interval, std::move(onTick));
}

void QtConsolePlatform::post(std::function<void()> step) {
    QMetaObject::invokeMethod(&m_steps, std::move(step), Qt::QueuedConnection);
}

} // namespace console
