// The paced wait on the real Qt event loop of the GUI thread: it never ends
// before its time on a precise clock, and it handles what comes meanwhile.
#include "QtRuntime.h"
#include "WaitPumping.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QList>
#include <QMetaObject>
#include <QSocketNotifier>
#include <QTimer>

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The link's pauses: before the adapter's version, between commands, and the
// two of each read pass.
constexpr std::chrono::milliseconds kLinkPauses[] = {20ms, 30ms, 50ms, 200ms};
// How often each pause is timed: enough to meet both ends of a tick.
constexpr int kRepeats = 5;
// The serial port driver's poll, which wakes the loop in the middle of pauses.
constexpr auto kPollInterval = 50ms;
// Long beside the moment another thread needs to hand in an event.
constexpr auto kLongPause = 200ms;
// A wait for events that something is sure to end long before.
constexpr auto kFarDeadline = 1min;

qint32 msOf(std::chrono::milliseconds pause) {
    return static_cast<qint32>(pause.count());
}

// Times one wait on the steady clock, which counts finer than milliseconds.
Clock::duration timedWait(QtRuntime& runtime, std::chrono::milliseconds pause) {
    const Clock::time_point start = Clock::now();
    WaitPumping(runtime, msOf(pause));
    return Clock::now() - start;
}

TEST(QtWaitPumping, neverEndsBeforeItsTimeWhetherTheLoopIsIdleOrWokenMeanwhile) {
    QtRuntime runtime;
    QTimer poll;
    poll.setTimerType(Qt::PreciseTimer);
    poll.setInterval(kPollInterval);
    int polls = 0;
    QObject::connect(&poll, &QTimer::timeout, [&] { ++polls; });
    for (const bool polling : {false, true}) {
        if (polling)
            poll.start();
        for (const std::chrono::milliseconds pause : kLinkPauses) {
            for (int i = 0; i < kRepeats; ++i) {
                const Clock::duration took = timedWait(runtime, pause);
                EXPECT_GE(took, pause) << pause.count() << " ms, polling " << polling;
            }
        }
    }
    // The poll's ticks were handled inside the waits.
    EXPECT_GT(polls, 0);
}

TEST(QtWaitPumping, handlesATimerThatFallsDueDuringTheWaitBeforeItReturns) {
    QtRuntime runtime;
    constexpr auto kTimerDue = 10ms;
    constexpr auto kPause = 50ms;
    bool ticked = false;
    QTimer::singleShot(kTimerDue, Qt::PreciseTimer, [&] { ticked = true; });
    WaitPumping(runtime, msOf(kPause));
    EXPECT_TRUE(ticked);
}

// How something reaches the GUI thread from outside: an event another thread
// posts, or a descriptor that becomes readable, as the serial port's does.
enum class Arrival { PostedEvent, ReadableDescriptor };

// A pipe whose read end the GUI thread watches; any thread may write to it.
class WatchedPipe {
public:
    explicit WatchedPipe(std::function<void()> onReadable) {
        EXPECT_EQ(::pipe(m_ends), 0);
        m_notifier = std::make_unique<QSocketNotifier>(m_ends[0], QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(),
                         [this, onReadable] {
                             char byte = 0;
                             if (::read(m_ends[0], &byte, 1) == 1)
                                 onReadable();
                         });
    }
    ~WatchedPipe() {
        m_notifier.reset();
        ::close(m_ends[0]);
        ::close(m_ends[1]);
    }
    void write() { EXPECT_EQ(::write(m_ends[1], "x", 1), 1); }

private:
    int m_ends[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> m_notifier;
};

class QtWaitPumpingArrival : public ::testing::TestWithParam<Arrival> {};

TEST_P(QtWaitPumpingArrival, handlesWhatArrivesDuringTheWaitBeforeItReturns) {
    QtRuntime runtime;
    bool handled = false;
    WatchedPipe pipe([&] { handled = true; });
    std::atomic<bool> waiting{false};
    Clock::time_point arrivedAt;
    std::thread sender([&] {
        while (!waiting.load())
            std::this_thread::yield();
        arrivedAt = Clock::now();
        if (GetParam() == Arrival::PostedEvent)
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [&] { handled = true; }, Qt::QueuedConnection);
        else
            pipe.write();
    });
    // The wait's first dispatch lets the sender go.
    QTimer::singleShot(0, [&] { waiting = true; });
    const Clock::time_point start = Clock::now();
    WaitPumping(runtime, msOf(kLongPause));
    sender.join();
    if (arrivedAt - start >= kLongPause)
        GTEST_SKIP() << "the other thread ran only after the wait had ended";
    EXPECT_TRUE(handled);
}

INSTANTIATE_TEST_SUITE_P(Sources, QtWaitPumpingArrival,
                         ::testing::Values(Arrival::PostedEvent, Arrival::ReadableDescriptor),
                         [](const ::testing::TestParamInfo<Arrival>& test) {
                             return test.param == Arrival::PostedEvent ? "aPostedEvent"
                                                                       : "aReadableDescriptor";
                         });

// The link pauses inside handlers of every kind of event: a timer tick, a
// posted event (a click), the serial port's readable descriptor. The wake-up
// at the end of the pause reaches it in each of them.
enum class Handler { TimerTick, PostedEvent, ReadableDescriptor };

class QtWaitPumpingInsideAHandler : public ::testing::TestWithParam<Handler> {};

TEST_P(QtWaitPumpingInsideAHandler, endsAtItsTimeWokenByItsOwnWakeUp) {
    constexpr auto kPause = 20ms;
    // Wakes the loop if the pause's own wake-up never comes.
    constexpr auto kRescue = 10s;
    // A real timer's tick: a single shot of 0 ms would post an event instead.
    constexpr auto kTickDue = 1ms;
    QtRuntime runtime;
    bool ended = false;
    bool rescued = false;
    Clock::duration took{};
    const auto pauseInHandler = [&] {
        const Clock::time_point start = Clock::now();
        WaitPumping(runtime, msOf(kPause));
        took = Clock::now() - start;
        ended = true;
    };
    QTimer rescue;
    rescue.setSingleShot(true);
    QObject::connect(&rescue, &QTimer::timeout, [&] { rescued = !ended; });
    rescue.start(kRescue);
    WatchedPipe pipe(pauseInHandler);
    switch (GetParam()) {
    case Handler::TimerTick:
        QTimer::singleShot(kTickDue, Qt::PreciseTimer, pauseInHandler);
        break;
    case Handler::PostedEvent:
        QMetaObject::invokeMethod(QCoreApplication::instance(), pauseInHandler,
                                  Qt::QueuedConnection);
        break;
    case Handler::ReadableDescriptor:
        pipe.write();
        break;
    }
    while (!ended)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);

    EXPECT_FALSE(rescued);
    EXPECT_GE(took, kPause);
}

INSTANTIATE_TEST_SUITE_P(Handlers, QtWaitPumpingInsideAHandler,
                         ::testing::Values(Handler::TimerTick, Handler::PostedEvent,
                                           Handler::ReadableDescriptor),
                         [](const ::testing::TestParamInfo<Handler>& test) {
                             switch (test.param) {
                             case Handler::TimerTick:
                                 return "aTimerTick";
                             case Handler::PostedEvent:
                                 return "aPostedEvent";
                             case Handler::ReadableDescriptor:
                                 break;
                             }
                             return "aReadableDescriptor";
                         });

TEST(QtWaitPumping, aWaitOfZeroOrLessStillDispatchesEveryPendingEventInOrder) {
    QtRuntime runtime;
    for (const qint32 ms : {0, -5}) {
        QList<int> handled;
        for (int i = 0; i < 3; ++i)
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [&handled, i] { handled.append(i); },
                Qt::QueuedConnection);
        WaitPumping(runtime, ms);
        EXPECT_EQ(handled, (QList<int>{0, 1, 2})) << "WaitPumping(" << ms << ")";
    }
}

// A handler dispatched during a pause pauses too: what falls due in its pause
// is handled there, and the outer pause ends no earlier than its own time.
struct NestedPauses {
    const char* name;
    std::chrono::milliseconds outer;
    std::chrono::milliseconds handlerAt;
    std::chrono::milliseconds inner;
    std::chrono::milliseconds innerEventAt;
};

class QtWaitPumpingNested : public ::testing::TestWithParam<NestedPauses> {};

TEST_P(QtWaitPumpingNested, theInnerPauseHandlesItsEventsAndTheOuterKeepsItsTime) {
    const NestedPauses& c = GetParam();
    QtRuntime runtime;
    int depth = 1;
    int depthOfInnerEvent = 0;
    Clock::time_point innerStart;
    Clock::time_point innerEnd;
    QTimer::singleShot(c.innerEventAt, Qt::PreciseTimer, [&] { depthOfInnerEvent = depth; });
    QTimer::singleShot(c.handlerAt, Qt::PreciseTimer, [&] {
        ++depth;
        innerStart = Clock::now();
        WaitPumping(runtime, msOf(c.inner));
        innerEnd = Clock::now();
        --depth;
    });
    const Clock::time_point outerStart = Clock::now();
    WaitPumping(runtime, msOf(c.outer));
    const Clock::time_point outerEnd = Clock::now();

    EXPECT_EQ(depthOfInnerEvent, 2);
    EXPECT_GE(innerEnd - innerStart, c.inner);
    EXPECT_GE(outerEnd - outerStart, c.outer);
    EXPECT_GE(outerEnd, innerEnd);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QtWaitPumpingNested,
    ::testing::Values(NestedPauses{"aShortPauseInside", 50ms, 5ms, 20ms, 15ms},
                      NestedPauses{"aPauseOutlastingTheOuterOne", 30ms, 5ms, 50ms, 40ms}),
    [](const ::testing::TestParamInfo<NestedPauses>& test) { return test.param.name; });

TEST(QtRuntime, aWaitForEventsReturnsOnceSomethingHasBeenHandled) {
    QtRuntime runtime;
    std::atomic<bool> handled{false};
    const std::chrono::nanoseconds deadline = runtime.monotonicTime() + kFarDeadline;
    std::thread sender([&] {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [&] { handled = true; }, Qt::QueuedConnection);
    });
    while (!handled.load() && runtime.monotonicTime() < deadline)
        runtime.waitForEventsUntil(deadline);
    sender.join();
    EXPECT_TRUE(handled.load());
    // It came back for the event, not for the deadline.
    EXPECT_LT(runtime.monotonicTime(), deadline);
}

} // namespace
