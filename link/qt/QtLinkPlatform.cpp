/*
 * Supplies the link with timers and deferred steps on Qt's event loop.
 */
#include "QtLinkPlatform.h"

#include "QtIntervalTimer.h"

#include <QMetaObject>

std::unique_ptr<IntervalTimer> QtLinkPlatform::makeTimer(std::chrono::milliseconds interval,
                                                         std::function<void()> onTick) {
    return std::make_unique<QtIntervalTimer>(interval, std::move(onTick));
}

// Always queued, so a step never runs inside the call that posts it.
void QtLinkPlatform::post(std::function<void()> step) {
    QMetaObject::invokeMethod(&m_steps, std::move(step), Qt::QueuedConnection);
}
