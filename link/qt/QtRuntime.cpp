#include "QtRuntime.h"

#include <QCoreApplication>

#include <chrono>
#include <thread>

namespace {

// One pass of the paced wait sleeps this long, so a pause does not keep a
// processor busy.
constexpr std::chrono::milliseconds kSleepStep{1};

} // namespace

quint32 QtRuntime::tickCount() {
    const auto sinceStart = std::chrono::steady_clock::now().time_since_epoch();
    // Truncated to 32 bits like the system tick count the waits are written
    // for; they take differences modulo 2^32.
    return static_cast<quint32>(
        std::chrono::duration_cast<std::chrono::milliseconds>(sinceStart).count());
}

void QtRuntime::sleepOneMillisecond() {
    std::this_thread::sleep_for(kSleepStep);
}

void QtRuntime::dispatchPendingEvents() {
    QCoreApplication::processEvents();
}
