/*
 * Ends an event loop's wait at a chosen point on the steady clock. The constructor settles on a
 * timerfd watched by a notifier or, failing that, on a single-shot QTimer; wakeAt() then arms
 * whichever m_timerFd says is in use. No caller is notified: waking the loop is the whole effect.
 */
#include "QtWakeUp.h"

#include <QSocketNotifier>

#include <algorithm>

#ifdef Q_OS_LINUX
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#endif

QtWakeUp::QtWakeUp() {
#ifdef Q_OS_LINUX
    // CLOCK_MONOTONIC is the clock of std::chrono::steady_clock on Linux.
    m_timerFd = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (m_timerFd >= 0) {
        m_notifier = std::make_unique<QSocketNotifier>(m_timerFd, QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [this] {
            // Reading takes the expiry, so the descriptor stops waking the loop.
            std::uint64_t expiries = 0;
            while (::read(m_timerFd, &expiries, sizeof expiries) < 0 && errno == EINTR) {
            }
        });
        // With the timerfd in place m_timer stays unused and unconfigured.
        return;
    }
#endif
    // Qt's timers and its event loop count whole milliseconds.
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setSingleShot(true);
}

QtWakeUp::~QtWakeUp() {
    // The notifier watches the descriptor, so it has to go before the descriptor is closed.
    m_notifier.reset();
#ifdef Q_OS_LINUX
    if (m_timerFd >= 0)
        ::close(m_timerFd);
#endif
}

void QtWakeUp::wakeAt(Clock::time_point when) {
    if (when == m_setFor)
        return;
    m_setFor = when;
#ifdef Q_OS_LINUX
    if (m_timerFd >= 0) {
        // timerfd takes seconds and the rest apart: 12.345678901 s becomes 12 and 345678901.
        const auto sinceBoot = when.time_since_epoch();
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(sinceBoot);
        itimerspec expiry{};
        expiry.it_value.tv_sec = static_cast<time_t>(seconds.count());
        expiry.it_value.tv_nsec = static_cast<long>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(sinceBoot - seconds).count());
        ::timerfd_settime(m_timerFd, TFD_TIMER_ABSTIME, &expiry, nullptr);
        return;
    }
#endif
    // Rounding up keeps the timer from firing early: 2.3 ms left becomes 3. A time already past
    // becomes 0.
    const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(when - Clock::now());
    m_timer.start(std::max(remaining, std::chrono::milliseconds::zero()));
}
