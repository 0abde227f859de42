#include "TestWaits.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <sys/resource.h>

#include <thread>

namespace guitest {

namespace {

// Events are handled in slices this long, with a short sleep between them so
// the wait itself does not keep a processor busy.
constexpr std::chrono::milliseconds kSlice{10};
constexpr std::chrono::milliseconds kNap{1};

} // namespace

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds patience) {
    QDeadlineTimer deadline(patience);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, static_cast<int>(kSlice.count()));
        std::this_thread::sleep_for(kNap);
    }
    return true;
}

std::chrono::milliseconds processCpuTime() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = std::chrono::seconds(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec);
    const auto micros = std::chrono::microseconds(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
    return std::chrono::duration_cast<std::chrono::milliseconds>(seconds + micros);
}

} // namespace guitest
