// The quick ask alone: each address asked as soon as the reply before it is
// whole, the adapter checked every 64 asks and after each ask once a check
// failed, and its read time-out raised while asks go unanswered.
#include "QuickAsk.h"
#include "AskTestSupport.h"
#include "SimReadContext.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using namespace asktest;
using Sent = SimReadContext::Sent;

constexpr qint32 kFirst = 61440;
const QByteArray kVersionQuery = "++ver\r\n";
// The adapter answers each catch-up this long after it is asked; the run's
// first catch-up, sent at 0, is answered at 2, and the first ask goes out then.
constexpr qint64 kVersionDelayMs = 2;
constexpr qint64 kFirstAskMs = 2;
// The instrument answers each ask this long after it.
constexpr qint64 kReplyMs = 3;

QByteArray askOf(qint32 address) {
    return "PE" + QByteArray::number(address) + "\r\n";
}

// Replies are handed over as they arrive, as the quick read has them.
class QuickAskTest : public ::testing::Test {
protected:
    QuickAskTest() {
        context.deliverOnArrival(true);
        context.adapterAnswersVersion(kVersionDelayMs);
    }

    // Each address answers its index, kReplyMs after it is asked.
    void benchAnswersIndexes(int count) {
        for (int i = 0; i < count; ++i)
            context.answerEach(askOf(kFirst + i), kReplyMs, QByteArray::number(i) + "\r\n");
    }

    SimReadContext context;
};

TEST_F(QuickAskTest, anAskWithoutTheFetchIsTheAddressAloneAndEndsWithItsReply) {
    benchAnswersIndexes(2);
    QuickAsk asks(context, false);
    asks.startRun();
    ask(asks, kFirst);
    ask(asks, kFirst + 1);
    EXPECT_EQ(context.sentFrom(0), (std::vector<Sent>{{0, "++ver\r\n"},
                                                      {kFirstAskMs, "PE61440\r\n"},
                                                      {kFirstAskMs + kReplyMs, "PE61441\r\n"}}));
    EXPECT_EQ(context.scheduler.now(), kFirstAskMs + 2 * kReplyMs);
}

TEST_F(QuickAskTest, anAskWithTheFetchCarriesItInTheSameWrite) {
    benchAnswersIndexes(1);
    QuickAsk asks(context, true);
    asks.startRun();
    const Asked asked = ask(asks, kFirst);
    EXPECT_EQ(context.sentFrom(0),
              (std::vector<Sent>{{0, "++ver\r\n"}, {kFirstAskMs, "PE61440\r\n++read \r\n"}}));
    EXPECT_TRUE(asked.result.stood());
    EXPECT_EQ(asked.values, std::vector<qint32>{0});
}

TEST_F(QuickAskTest, aRunStartsInStepWithTheAdapter) {
    QuickAsk asks(context, false);
    asks.startRun();
    EXPECT_FALSE(asks.behind());
    EXPECT_EQ(context.sentFrom(0), (std::vector<Sent>{{0, "++ver\r\n"}}));
}

TEST(QuickAsk, aRunWhoseAdapterDoesNotAnswerStartsBehind) {
    SimReadContext context;
    context.deliverOnArrival(true);
    QuickAsk asks(context, false);
    asks.startRun();
    EXPECT_TRUE(asks.behind());
    EXPECT_FALSE(asks.catchUp(kFirst));
    context.adapterAnswersVersion(kVersionDelayMs);
    EXPECT_TRUE(asks.catchUp(kFirst));
    EXPECT_FALSE(asks.behind());
}

// What the replies have shown of the bench before the ask.
enum class Habits {
    // Nothing: the bound is a second.
    Fresh,
    // One reply of 3 ms: the bound is its floor, 30 ms.
    Learnt3,
    // So, and values came with their line ends.
    Learnt3EndsLines,
};

struct AskCase {
    const char* name;
    Habits habits;
    // After the ask.
    Blocks replies;
    // From the ask.
    Expected expected;
};

void PrintTo(const AskCase& c, std::ostream* os) {
    *os << c.name;
}

const AskCase kAskCases[] = {
    {"onTime", Habits::Fresh, {{3, "17\r\n"}}, {Fault::None, {17}, 3, Adapter::InStep}},
    {"lateWithinTheLearntBound",
     Habits::Learnt3,
     {{25, "17\r\n"}},
     {Fault::None, {17}, 25, Adapter::InStep}},
    {"lateWithinTheFirstBound",
     Habits::Fresh,
     {{400, "17\r\n"}},
     {Fault::None, {17}, 400, Adapter::InStep}},
    {"latePastTheLearntBound",
     Habits::Learnt3,
     {{45, "17\r\n"}},
     {Fault::NoReply, kNoValue, 30, Adapter::Behind}},
    {"missingBeforeAnyReply",
     Habits::Fresh,
     kNoReply,
     {Fault::NoReply, kNoValue, 1000, Adapter::Behind}},
    {"garbled", Habits::Fresh, {{3, "#~\r\n"}}, {Fault::NotAValue, kNoValue, 3, Adapter::Behind}},
    {"anEmptyLineIsNothing",
     Habits::Learnt3,
     {{3, "\r\n"}, {8, "17\r\n"}},
     {Fault::None, {17}, 8, Adapter::InStep}},
    // A line without its end is taken once quiet for 110 ms, at the first
    // poll (every 50 ms) that finds it so.
    {"cutOnABenchWhoseValuesEndInALineEnd",
     Habits::Learnt3EndsLines,
     {{3, "17"}},
     {Fault::NoLineEnd, {17}, 148, Adapter::Behind}},
    {"cutOnABenchWithoutLineEnds",
     Habits::Learnt3,
     {{3, "17"}},
     {Fault::None, {17}, 150, Adapter::CaughtUp}},
    {"twoLinesInOneBlock",
     Habits::Fresh,
     {{3, "17\r\n18\r\n"}},
     {Fault::TwoLines, {17}, 3, Adapter::Behind}},
    {"aValueAndTheStartOfAnotherLine",
     Habits::Learnt3,
     {{3, "17\r\n1"}},
     {Fault::TwoLines, {17}, 148, Adapter::Behind}},
    // The ask ends at its first whole line: a second one in a later block is
    // for the check to find.
    {"twoLinesInTwoBlocks",
     Habits::Fresh,
     {{3, "17\r\n"}, {10, "18\r\n"}},
     {Fault::None, {17}, 3, Adapter::InStep}},
};

class AskCases : public QuickAskTest, public ::testing::WithParamInterface<AskCase> {};

TEST_P(AskCases, endsAndJudgesItsReply) {
    const AskCase& c = GetParam();
    if (c.habits == Habits::Learnt3EndsLines)
        context.replyHabits().noteValue(ReplyListener::Ending::LineEnd);
    if (c.habits != Habits::Fresh)
        context.replyHabits().afterAsk().replied(std::chrono::milliseconds(3));
    for (const auto& [ms, bytes] : c.replies)
        context.arriveAt(kFirstAskMs + ms, bytes);
    QuickAsk asks(context, false);
    asks.startRun();
    ASSERT_EQ(context.scheduler.now(), kFirstAskMs);

    const Asked asked = ask(asks, kFirst);
    // Besides the run's own catch-up.
    expectAsked(asked, c.expected, context.scheduler.now() - kFirstAskMs, asks,
                context.writesHolding(kVersionQuery) - 1);
    const bool caughtUp = c.expected.adapter == Adapter::CaughtUp;
    EXPECT_EQ(context.told(), caughtUp ? std::vector<std::string>{"catching up 61440"}
                                       : std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Replies, AskCases, ::testing::ValuesIn(kAskCases),
                         [](const ::testing::TestParamInfo<AskCase>& test) {
                             return std::string(test.param.name);
                         });

TEST_F(QuickAskTest, aCutValueDoesNotStandWhenItsRestCameBeforeTheAdaptersAnswer) {
    context.replyHabits().afterAsk().replied(std::chrono::milliseconds(3));
    context.arriveAt(kFirstAskMs + 3, "17");
    // The run's own catch-up first.
    context.answerNext(kVersionQuery, kVersionDelayMs, SimReadContext::kVersionAnswer);
    context.answerNext(kVersionQuery, kVersionDelayMs, "5\r\n" + SimReadContext::kVersionAnswer);
    QuickAsk asks(context, false);
    asks.startRun();
    const Asked asked = ask(asks, kFirst);
    EXPECT_EQ(asked.result.fault, Fault::NoLineEnd);
    EXPECT_EQ(asked.values, std::vector<qint32>{17});
    EXPECT_TRUE(asks.behind());
}

TEST_F(QuickAskTest, aReplyPastTheBoundIsNotTheAsks) {
    context.replyHabits().afterAsk().replied(std::chrono::milliseconds(3));
    context.arriveAt(kFirstAskMs + 45, "17\r\n");
    QuickAsk asks(context, false);
    asks.startRun();
    ASSERT_EQ(ask(asks, kFirst).result.fault, Fault::NoReply);
    context.scheduler.runFor(50);
    EXPECT_EQ(context.repliesToNobody(), QList<QByteArray>{"17"});
}

TEST_F(QuickAskTest, anAddressAskedAgainIsToldOnceUntilItsValueStands) {
    context.replyHabits().afterAsk().replied(std::chrono::milliseconds(3));
    QuickAsk asks(context, false);
    asks.startRun();
    ask(asks, kFirst, true);
    ask(asks, kFirst, true);
    context.answerNext(askOf(kFirst), kReplyMs, "17\r\n");
    ASSERT_TRUE(ask(asks, kFirst, true).result.stood());
    ask(asks, kFirst + 1, true);
    EXPECT_EQ(context.told(), (std::vector<std::string>{"asked again 61440", "asked again 61441"}));
}

TEST_F(QuickAskTest, everySixtyFourthAskChecksThatTheAdapterIsInStep) {
    benchAnswersIndexes(QuickAsk::kAsksBetweenChecks + 1);
    QuickAsk asks(context, false);
    asks.startRun();
    for (int i = 0; i < QuickAsk::kAsksBetweenChecks; ++i) {
        const Asked asked = ask(asks, kFirst + i);
        EXPECT_EQ(asked.result.fault, Fault::None) << i;
        EXPECT_EQ(asked.values, std::vector<qint32>{i});
        EXPECT_EQ(context.writesHolding(kVersionQuery),
                  i + 1 < QuickAsk::kAsksBetweenChecks ? 1 : 2);
    }
    const qint64 lastReply = kFirstAskMs + QuickAsk::kAsksBetweenChecks * kReplyMs;
    EXPECT_EQ(context.sentFrom(lastReply), (std::vector<Sent>{{0, "++ver\r\n"}}));
    EXPECT_EQ(context.scheduler.now(), lastReply + kVersionDelayMs);
    // The count starts again.
    ask(asks, kFirst + QuickAsk::kAsksBetweenChecks);
    EXPECT_EQ(context.writesHolding(kVersionQuery), 2);
}

// The twelfth address brings its reply twice, the second time after the next
// ask went out: every ask after it takes the reply of the one before.
class ALineTooMany : public QuickAskTest {
protected:
    static constexpr int kDoubledIndex = 11;
    static constexpr qint32 kDoubled = kFirst + kDoubledIndex;

    ALineTooMany() {
        benchAnswersIndexes(QuickAsk::kAsksBetweenChecks);
        context.answerEach(askOf(kDoubled), kReplyMs + 1,
                           QByteArray::number(kDoubledIndex) + "\r\n");
    }

    QuickAsk asks{context, false};
};

TEST_F(ALineTooMany, isFoundAtTheCheckAndVoidsTheAsksSinceTheLast) {
    asks.startRun();
    std::vector<Asked> asked;
    for (int i = 0; i < QuickAsk::kAsksBetweenChecks; ++i)
        asked.push_back(ask(asks, kFirst + i));
    for (int i = 0; i + 1 < QuickAsk::kAsksBetweenChecks; ++i) {
        EXPECT_TRUE(asked[i].result.stood()) << i;
        // Shifted by one after the doubled reply, and not seen.
        EXPECT_EQ(asked[i].values, std::vector<qint32>{i <= kDoubledIndex ? i : i - 1}) << i;
    }
    EXPECT_EQ(asked.back().result.fault, Fault::OutOfStep);
    EXPECT_EQ(asked.back().result.voidedBefore, QuickAsk::kAsksBetweenChecks - 1);
    EXPECT_FALSE(asks.behind());
}

TEST_F(ALineTooMany, thenEachAskIsCheckedAloneUntilTheAddressThatBringsTwoLinesShows) {
    asks.startRun();
    for (int i = 0; i < QuickAsk::kAsksBetweenChecks; ++i)
        ask(asks, kFirst + i);
    // The read asks the voided addresses again, from the first.
    for (int i = 0; i < kDoubledIndex; ++i) {
        const qsizetype checksBefore = context.writesHolding(kVersionQuery);
        const qint64 askedAt = context.scheduler.now();
        const Asked asked = ask(asks, kFirst + i, true);
        EXPECT_EQ(asked.result.fault, Fault::None) << i;
        EXPECT_EQ(asked.values, std::vector<qint32>{i});
        EXPECT_EQ(context.writesHolding(kVersionQuery), checksBefore + 1);
        EXPECT_EQ(
            context.sentFrom(askedAt),
            (std::vector<Sent>{{0, askOf(kFirst + i).toStdString()}, {kReplyMs, "++ver\r\n"}}));
    }
    const Asked doubled = ask(asks, kDoubled, true);
    EXPECT_EQ(doubled.result.fault, Fault::TwoLines);
    EXPECT_EQ(doubled.values, std::vector<qint32>{kDoubledIndex});
    EXPECT_FALSE(asks.behind());
}

TEST_F(QuickAskTest, theRunsEndChecksTheAsksSinceTheLastCheck) {
    benchAnswersIndexes(10);
    QuickAsk asks(context, false);
    asks.startRun();
    for (int i = 0; i < 10; ++i)
        ask(asks, kFirst + i);
    const qint64 finishedAt = context.scheduler.now();
    EXPECT_EQ(asks.finishRun(), 0);
    EXPECT_EQ(context.sentFrom(finishedAt), (std::vector<Sent>{{0, "++ver\r\n"}}));
}

TEST_F(QuickAskTest, theRunsEndVoidsEveryAskSinceTheLastCheckWhenALineTooManyCame) {
    benchAnswersIndexes(10);
    context.answerEach(askOf(kFirst + 9), kReplyMs + 1, "9\r\n");
    QuickAsk asks(context, false);
    asks.startRun();
    for (int i = 0; i < 10; ++i)
        ask(asks, kFirst + i);
    EXPECT_EQ(asks.finishRun(), 10);
    // Asked again alone, each is checked.
    const qint64 askedAt = context.scheduler.now();
    ask(asks, kFirst, true);
    EXPECT_EQ(context.sentFrom(askedAt),
              (std::vector<Sent>{{0, "PE61440\r\n"}, {kReplyMs, "++ver\r\n"}}));
}

TEST_F(QuickAskTest, aRunThatEndsOnACheckHasNothingLeftToCheck) {
    benchAnswersIndexes(QuickAsk::kAsksBetweenChecks);
    QuickAsk asks(context, false);
    asks.startRun();
    for (int i = 0; i < QuickAsk::kAsksBetweenChecks; ++i)
        ask(asks, kFirst + i);
    const qsizetype checks = context.writesHolding(kVersionQuery);
    EXPECT_EQ(asks.finishRun(), 0);
    EXPECT_EQ(context.writesHolding(kVersionQuery), checks);
}

std::vector<std::string> readTimeoutCommands(const SimReadContext& context) {
    std::vector<std::string> commands;
    for (const Sent& sent : context.sentFrom(0)) {
        if (sent.bytes.rfind("++read_tmo_ms", 0) == 0)
            commands.push_back(sent.bytes);
    }
    return commands;
}

TEST_F(QuickAskTest, theAdaptersReadTimeOutDoublesAfterEveryTwoSilentAsksUpToItsCap) {
    std::vector<std::vector<std::string>> afterEachAsk;
    {
        QuickAsk asks(context, false);
        asks.startRun();
        for (int i = 0; i < 8; ++i) {
            ask(asks, kFirst, true);
            afterEachAsk.push_back(readTimeoutCommands(context));
        }
    }
    const std::vector<std::string> none;
    const std::vector<std::string> raised{"++read_tmo_ms 200\r\n"};
    const std::vector<std::string> twice{"++read_tmo_ms 200\r\n", "++read_tmo_ms 400\r\n"};
    const std::vector<std::string> capped{"++read_tmo_ms 200\r\n", "++read_tmo_ms 400\r\n",
                                          "++read_tmo_ms 800\r\n"};
    EXPECT_EQ(afterEachAsk, (std::vector<std::vector<std::string>>{none, raised, raised, twice,
                                                                   twice, capped, capped, capped}));
    // The asks done, the adapter reads with the link's own time-out again.
    EXPECT_EQ(readTimeoutCommands(context).back(), "++read_tmo_ms 100\r\n");
}

TEST_F(QuickAskTest, aReplyBetweenSilentAsksKeepsTheAdaptersReadTimeOut) {
    {
        QuickAsk asks(context, false);
        asks.startRun();
        ask(asks, kFirst, true);
        context.answerNext(askOf(kFirst), kReplyMs, "17\r\n");
        ask(asks, kFirst, true);
        ask(asks, kFirst + 1);
    }
    EXPECT_TRUE(readTimeoutCommands(context).empty());
}

} // namespace
