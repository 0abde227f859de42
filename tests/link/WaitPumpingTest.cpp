#include "WaitPumping.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A clock that moves only when the wait sleeps, and that notes every pass.
class CountingRuntime : public Runtime {
public:
    explicit CountingRuntime(quint32 start)
        : m_tick(start) {}
    quint32 tickCount() override {
        ++m_tickReads;
        return m_tick;
    }
    void sleepOneMillisecond() override {
        ++m_sleeps;
        m_tick += m_msPerSleep;
    }
    void dispatchPendingEvents() override { ++m_dispatches; }

    quint32 m_tick;
    quint32 m_msPerSleep = 1;
    int m_tickReads = 0;
    int m_sleeps = 0;
    int m_dispatches = 0;
};

struct WaitCase {
    const char* name;
    quint32 startTick;
    qint32 ms;
    quint32 msPerSleep;
    int expectedPasses;
};

class WaitPumpingPasses : public ::testing::TestWithParam<WaitCase> {};

TEST_P(WaitPumpingPasses, lastsUntilAPassBeginsMsOrMoreAfterTheStart) {
    const WaitCase& c = GetParam();
    CountingRuntime runtime(c.startTick);
    runtime.m_msPerSleep = c.msPerSleep;
    WaitPumping(runtime, c.ms);
    EXPECT_EQ(runtime.m_dispatches, c.expectedPasses);
    EXPECT_EQ(runtime.m_sleeps, c.expectedPasses);
    // Every pass dispatches once and sleeps once after reading the clock.
    EXPECT_EQ(runtime.m_tickReads, c.expectedPasses + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WaitPumpingPasses,
    ::testing::Values(
        // The pass that reads 20 ms after the start is the last: 21 passes.
        WaitCase{"twentyMilliseconds", 1000, 20, 1, 21},
        WaitCase{"zeroMakesOnePass", 1000, 0, 1, 1},
        WaitCase{"negativeMakesOnePass", 1000, -5, 1, 1}, WaitCase{"oneMillisecond", 0, 1, 1, 2},
        // Across the wrap of the 32-bit tick count a wait lasts as long as any other.
        WaitCase{"acrossTheWrap", 0xFFFFFFF0u, 30, 1, 31},
        WaitCase{"startingAtTheLastTick", 0xFFFFFFFFu, 200, 1, 201},
        // A slow sleep (a busy machine) ends the wait on the first pass past it.
        WaitCase{"slowSleepsEndOnTheFirstPassPastTheTime", 0, 50, 7, 9}),
    [](const ::testing::TestParamInfo<WaitCase>& info) { return info.param.name; });

// Events dispatched during the wait cannot end it: it has no exit but time.
class EventfulRuntime : public CountingRuntime {
public:
    using CountingRuntime::CountingRuntime;
    void dispatchPendingEvents() override {
        CountingRuntime::dispatchPendingEvents();
        if (m_dispatches == 3) {
            // A handler dispatched here runs a whole pause of its own.
            WaitPumping(*this, 10);
        }
    }
};

TEST(WaitPumping, aNestedWaitDoesNotShortenTheOuterOne) {
    EventfulRuntime runtime(500);
    WaitPumping(runtime, 20);
    // The outer wait still ends at the first pass 20 ms or more after its start.
    EXPECT_EQ(runtime.m_tick - 500u, 21u);
}

} // namespace
