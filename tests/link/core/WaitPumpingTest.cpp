#include "WaitPumping.h"
#include "SimScheduler.h"

#include <gtest/gtest.h>

#include <QList>

#include <algorithm>
#include <chrono>

namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;

// A platform whose clock counts nanoseconds and whose waits wake when the test
// says: at the times listed, then at their deadlines. It notes every dispatch
// and every deadline it is asked to wait for.
class ScriptedWakeUps : public Runtime {
public:
    ScriptedWakeUps(nanoseconds start, QList<nanoseconds> wakeUps)
        : m_time(start)
        , m_wakeUps(std::move(wakeUps)) {}

    nanoseconds monotonicTime() override { return m_time; }
    void dispatchPendingEvents() override { m_dispatchTimes.append(m_time); }
    void waitForEventsUntil(nanoseconds deadline) override {
        m_deadlines.append(deadline);
        if (m_time >= deadline)
            return;
        m_time = m_wakeUps.isEmpty() ? deadline : m_wakeUps.takeFirst();
    }

    nanoseconds m_time;
    QList<nanoseconds> m_wakeUps;
    QList<nanoseconds> m_dispatchTimes;
    QList<nanoseconds> m_deadlines;
};

struct WakeUpCase {
    const char* name;
    nanoseconds start;
    qint32 ms;
    QList<nanoseconds> wakeUps;
    int expectedDispatches;
};

class WaitPumpingOnAFineClock : public ::testing::TestWithParam<WakeUpCase> {};

TEST_P(WaitPumpingOnAFineClock, waitsForItsExactEndAndDispatchesOnceMoreWhenItHasCome) {
    const WakeUpCase& c = GetParam();
    ScriptedWakeUps runtime(c.start, c.wakeUps);
    WaitPumping(runtime, c.ms);

    const nanoseconds end = c.start + milliseconds(std::max(c.ms, 0));
    EXPECT_GE(runtime.m_time, end);
    // Every wait is for the exact end, not for a tick near it.
    for (const nanoseconds deadline : runtime.m_deadlines)
        EXPECT_EQ(deadline.count(), end.count());
    // Each pass dispatches and then waits; the last one begins at the end or
    // later, so what is pending then is handled before the wait returns.
    EXPECT_EQ(runtime.m_dispatchTimes.size(), c.expectedDispatches);
    EXPECT_EQ(runtime.m_deadlines.size(), runtime.m_dispatchTimes.size());
    ASSERT_FALSE(runtime.m_dispatchTimes.isEmpty());
    EXPECT_GE(runtime.m_dispatchTimes.last(), end);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WaitPumpingOnAFineClock,
    ::testing::Values(
        // Nothing happens: one dispatch at the start, one when the time is over.
        WakeUpCase{"wakesOnlyAtItsEnd", microseconds(900), 20, {}, 2},
        // 0.4 ms short of the end the millisecond tick already reads 20 ms
        // later than it did at the start: the wait goes on all the same.
        WakeUpCase{"aWakeUpJustShortOfTheEndIsNotTheEnd",
                   microseconds(900),
                   20,
                   {microseconds(20'500)},
                   3},
        WakeUpCase{"eachEventThatWakesItIsDispatched",
                   microseconds(0),
                   50,
                   {milliseconds(3), milliseconds(3) + nanoseconds(1), milliseconds(49)},
                   5},
        WakeUpCase{"aLateWakeUpEndsItAtOnce", microseconds(250), 200, {milliseconds(260)}, 2},
        WakeUpCase{"zeroDispatchesOnce", microseconds(900), 0, {}, 1},
        WakeUpCase{"negativeDispatchesOnce", microseconds(900), -5, {}, 1}),
    [](const ::testing::TestParamInfo<WakeUpCase>& test) { return test.param.name; });

// On simulated time a wait jumps from one event to the next and ends in the
// millisecond after its time: the old 1 ms pass, which the link's tests count
// with.
struct PauseCase {
    const char* name;
    quint32 startTick;
    qint32 ms;
    quint32 expectedTicks;
};

class WaitPumpingOnSimulatedTime : public ::testing::TestWithParam<PauseCase> {};

TEST_P(WaitPumpingOnSimulatedTime, endsInTheMillisecondAfterItsTime) {
    const PauseCase& c = GetParam();
    SimScheduler scheduler(c.startTick);
    const quint32 start = scheduler.tickCount();
    WaitPumping(scheduler, c.ms);
    // Taken modulo 2^32, like the tick count itself.
    EXPECT_EQ(scheduler.tickCount() - start, c.expectedTicks);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WaitPumpingOnSimulatedTime,
    ::testing::Values(PauseCase{"twentyMilliseconds", 1000, 20, 21},
                      PauseCase{"twoHundredMilliseconds", 1000, 200, 201},
                      PauseCase{"zeroTakesOneMillisecond", 1000, 0, 1},
                      PauseCase{"negativeTakesOneMillisecond", 1000, -5, 1},
                      PauseCase{"oneMillisecond", 0, 1, 2},
                      // Across the wrap of the 32-bit tick count a wait lasts
                      // as long as any other.
                      PauseCase{"acrossTheWrap", 0xFFFFFFF0u, 30, 31},
                      PauseCase{"startingAtTheLastTick", 0xFFFFFFFFu, 200, 201}),
    [](const ::testing::TestParamInfo<PauseCase>& test) { return test.param.name; });

// Events scheduled around a wait: those due by its end run at their time, in
// time order (in the order scheduled among equal times), and before it
// returns; later ones wait for the next dispatch.
struct EventsCase {
    const char* name;
    qint32 ms;
    QList<qint64> dueAfterStart;
};

class WaitPumpingEvents : public ::testing::TestWithParam<EventsCase> {};

TEST_P(WaitPumpingEvents, runsEveryEventDueByItsEndAtItsTimeAndInOrder) {
    const EventsCase& c = GetParam();
    SimScheduler scheduler;
    struct Run {
        int index;
        qint64 time;
    };
    QList<Run> runs;
    for (int i = 0; i < c.dueAfterStart.size(); ++i)
        scheduler.at(c.dueAfterStart[i], [&, i] { runs.append({i, scheduler.now()}); });
    WaitPumping(scheduler, c.ms);

    QList<int> expectedOrder;
    for (int i = 0; i < c.dueAfterStart.size(); ++i) {
        if (c.dueAfterStart[i] <= std::max(c.ms, 0))
            expectedOrder.append(i);
    }
    std::stable_sort(expectedOrder.begin(), expectedOrder.end(),
                     [&](int a, int b) { return c.dueAfterStart[a] < c.dueAfterStart[b]; });
    ASSERT_EQ(runs.size(), expectedOrder.size());
    for (int k = 0; k < runs.size(); ++k) {
        EXPECT_EQ(runs[k].index, expectedOrder[k]) << "run " << k;
        EXPECT_EQ(runs[k].time, c.dueAfterStart[runs[k].index]) << "run " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WaitPumpingEvents,
    ::testing::Values(EventsCase{"anEventPendingAtTheStart", 20, {0}},
                      EventsCase{"eventsOnTheWay", 50, {13, 7, 49}},
                      EventsCase{"anEventAtTheEnd", 20, {20}},
                      EventsCase{"eventsAfterTheEndAreLeft", 20, {21, 5, 40}},
                      EventsCase{"equalTimesInTheOrderScheduled", 30, {5, 5, 2, 5}},
                      EventsCase{"zeroStillDispatchesWhatIsPending", 0, {0, 0, 1}},
                      EventsCase{"negativeStillDispatchesWhatIsPending", -5, {0, 3}}),
    [](const ::testing::TestParamInfo<EventsCase>& test) { return test.param.name; });

// A handler dispatched during a wait pauses too. Its own events run inside
// its pause; the outer wait ends no earlier than its time and not before the
// handler has returned.
struct NestedCase {
    const char* name;
    qint64 handlerAt;
    qint32 innerMs;
    qint64 innerEventAt;
    qint64 expectedOuterEnd;
};

class WaitPumpingNested : public ::testing::TestWithParam<NestedCase> {};

TEST_P(WaitPumpingNested, theInnerPauseRunsItsEventsAndTheOuterKeepsItsTime) {
    const NestedCase& c = GetParam();
    constexpr qint32 kOuterMs = 20;
    SimScheduler scheduler;
    int depth = 0;
    int depthOfInnerEvent = 0;
    qint64 innerEnded = 0;
    scheduler.at(c.innerEventAt, [&] { depthOfInnerEvent = depth; });
    scheduler.at(c.handlerAt, [&] {
        ++depth;
        WaitPumping(scheduler, c.innerMs);
        --depth;
        innerEnded = scheduler.now();
    });
    ++depth;
    WaitPumping(scheduler, kOuterMs);

    EXPECT_EQ(depthOfInnerEvent, 2);
    EXPECT_GE(innerEnded, c.handlerAt + c.innerMs);
    EXPECT_GT(scheduler.now(), innerEnded);
    EXPECT_EQ(scheduler.now(), c.expectedOuterEnd);
}

INSTANTIATE_TEST_SUITE_P(Cases, WaitPumpingNested,
                         ::testing::Values(
                             // The inner pause ends at 14; the outer still ends at 21.
                             NestedCase{"aShortPauseInside", 3, 10, 8, 21},
                             // The inner pause ends at 46, past the outer's time: the outer ends
                             // with the pass after it, at 48.
                             NestedCase{"aPauseOutlastingTheOuterOne", 15, 30, 40, 48},
                             // An event due at the inner pause's very end still runs inside it.
                             NestedCase{"anEventAtTheInnerEnd", 3, 10, 13, 21}),
                         [](const ::testing::TestParamInfo<NestedCase>& test) {
                             return test.param.name;
                         });

} // namespace
