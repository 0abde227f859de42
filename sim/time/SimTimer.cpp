#include "SimTimer.h"

void SimTimer::start() {
    if (!isActive())
        schedule(m_scheduler.now() + m_interval);
}

void SimTimer::stop() {
    if (m_pending)
        m_scheduler.cancel(*m_pending);
    m_pending.reset();
}

void SimTimer::schedule(qint64 time) {
    m_pending = m_scheduler.at(time, [this, time] {
        // The next tick is due one period after this one, as with a real timer
        // whose handler may run late.
        schedule(time + m_interval);
        // Like a Qt timer, a tick that falls due while its own handler still
        // runs (in a modal box, say) is skipped.
        if (m_inTick)
            return;
        m_inTick = true;
        m_onTick();
        m_inTick = false;
    });
}
