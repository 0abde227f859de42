// The bound a missing reply is waited for, learnt from the replies that came
// as TCP learns its retransmission time-out.
#include "ReplyTiming.h"

#include <gtest/gtest.h>

#include <QtGlobal>

#include <chrono>
#include <string>
#include <vector>

namespace {

using std::chrono::milliseconds;

// A reply that never came, among the reply times.
constexpr qint64 kLost = -1;

// Takes the first list by value and grows that copy, so joining onto a shared list such as
// kSteady40 leaves the list itself as it was. It has to be declared ahead of the table, which
// joins lists with it.
std::vector<qint64> operator+(std::vector<qint64> first, const std::vector<qint64>& then) {
    first.insert(first.end(), then.begin(), then.end());
    return first;
}

// Both limits are inclusive, so a case that sets them equal demands that exact bound; the others
// leave room for what remains of the estimator's decaying spread.
struct TimingCase {
    const char* name;
    qint64 floorMs;
    // Reply times in ms, in order; kLost for a reply given up.
    std::vector<qint64> replies;
    // Where the bound is after them, in µs.
    qint64 atLeastUs;
    qint64 atMostUs;
};

// GoogleTest finds this by argument type and prints the case's name in a failure instead of the
// raw bytes of the struct.
void PrintTo(const TimingCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<qint64> repeated(const std::vector<qint64>& pattern, int count) {
    std::vector<qint64> all;
    for (int i = 0; i < count; ++i)
        all.insert(all.end(), pattern.begin(), pattern.end());
    return all;
}

std::vector<qint64> times(int count, qint64 ms) {
    return repeated({ms}, count);
}

const std::vector<qint64> kSteady40 = times(30, 40);
const std::vector<qint64> kSpread5To60 = repeated({5, 60, 20, 45, 10, 35}, 5);

// TCP's rule gives the figures: bound = mean + 4 × deviation, where a new time moves the mean an
// eighth of the way to it and the deviation a quarter of the way to the difference. A first 40
// sets deviation 20, so 120. A 45 after steady 40s gives 40.6 + 4 × 1.25, about 45.6. Three 200s
// after steady 10s give about 450; thirty more 10s bring that to about 20, which the floor lifts
// to 30. Lost replies double it: 40, 80, 160, 320, 640, then 1280 is cut to 1000.
const TimingCase kTimingCases[] = {
    {"aSecondBeforeAnyReply", 30, {}, 1'000'000, 1'000'000},
    {"aFirstReplyGivesThreeTimesIt", 30, {40}, 120'000, 120'000},
    {"repliesAt5msStayAtTheFloor", 30, times(30, 5), 30'000, 30'000},
    {"repliesAt40msConvergeOnThem", 30, kSteady40, 40'000, 41'000},
    {"repliesAt165msConvergeOnThem", 30, times(30, 165), 165'000, 166'000},
    {"repliesAt220msConvergeOnThem", 30, times(30, 220), 220'000, 221'000},
    {"repliesAt165msUnderAFloorOf200", 200, times(30, 165), 200'000, 200'000},
    {"repliesAt220msAboveAFloorOf200", 200, times(30, 220), 220'000, 221'000},
    {"aFirstReplyOf400msIsCappedAtASecond", 30, {400}, 1'000'000, 1'000'000},
    {"repliesPastASecondAreCappedAtASecond", 30, times(10, 1500), 1'000'000, 1'000'000},
    {"aSpreadOf5To60msIsCoveredWithRoom", 30, kSpread5To60, 60'000, 200'000},
    {"aWideSpreadIsCappedAtASecond", 30, std::vector<qint64>{5, 900, 5, 900, 5, 900}, 1'000'000,
     1'000'000},
    {"aSlowSpellRaisesTheBoundPastItsReplies", 30, times(20, 10) + times(3, 200), 200'000, 500'000},
    {"afterASlowSpellTheBoundComesBackDown", 30, times(20, 10) + times(3, 200) + times(30, 10),
     30'000, 30'000},
    {"aReplyJustPastTheBoundWidensItPastThatReply", 30, kSteady40 + times(1, 45), 45'000, 46'000},
    {"oneLostReplyDoublesTheBound", 30, kSteady40 + times(1, kLost), 80'000, 82'000},
    {"aBurstOfLostRepliesDoublesItAgain", 30, kSteady40 + times(3, kLost), 320'000, 328'000},
    {"aLongerBurstStopsAtASecond", 30, kSteady40 + times(5, kLost), 1'000'000, 1'000'000},
    {"lostRepliesBeforeAnyReplyStayAtASecond", 30, times(3, kLost), 1'000'000, 1'000'000},
    {"aReplyAfterLostOnesEndsTheDoubling", 30, kSteady40 + times(3, kLost) + times(1, 40), 40'000,
     41'000},
};

class ReplyTimingCases : public ::testing::TestWithParam<TimingCase> {};

TEST_P(ReplyTimingCases, setTheBoundForAMissingReply) {
    const TimingCase& c = GetParam();
    ReplyTiming timing{milliseconds(c.floorMs)};
    for (const qint64 ms : c.replies) {
        // kLost has the value -1, so the table cannot use -1 as a reply time; times below zero
        // have a test of their own.
        if (ms == kLost)
            timing.gaveUp();
        else
            timing.replied(milliseconds(ms));
    }
    // Steady replies leave a remainder under a millisecond, about 40.02 ms after thirty 40s, so
    // the comparison is made in µs.
    const qint64 boundUs =
        std::chrono::duration_cast<std::chrono::microseconds>(timing.bound()).count();
    EXPECT_GE(boundUs, c.atLeastUs);
    EXPECT_LE(boundUs, c.atMostUs);
}

INSTANTIATE_TEST_SUITE_P(Replies, ReplyTimingCases, ::testing::ValuesIn(kTimingCases),
                         [](const ::testing::TestParamInfo<TimingCase>& test) {
                             return std::string(test.param.name);
                         });

TEST(ReplyTiming, theTypicalTimeIsZeroBeforeTheFirstReplyAndFollowsTheRepliesAfter) {
    ReplyTiming timing{milliseconds(30)};
    EXPECT_EQ(timing.typical().count(), 0);
    timing.replied(milliseconds(80));
    EXPECT_EQ(timing.typical(), milliseconds(80));
    // An eighth of each new time.
    timing.replied(milliseconds(160));
    // 80 + (160 - 80) / 8 = 90.
    EXPECT_EQ(timing.typical(), milliseconds(90));
}

// Taken as zero, the time gives a bound of 0, which the floor then lifts to 30 ms.
TEST(ReplyTiming, aReplyTimeBelowZeroCountsAsZero) {
    ReplyTiming timing{milliseconds(30)};
    timing.replied(milliseconds(-5));
    EXPECT_EQ(timing.typical().count(), 0);
    EXPECT_EQ(timing.bound(), milliseconds(30));
}

} // namespace
