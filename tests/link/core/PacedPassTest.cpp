// The paced pass alone: "PE" and the address, 50 ms, the fetch, 200 ms, then
// as long as its value, a quiet line or the learnt bound take; which values
// stand by its rule, and how it learns the bench's reply times.
#include "PacedPass.h"
#include "AskTestSupport.h"
#include "SimReadContext.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using namespace asktest;
using Rule = PacedPass::Rule;
using Sent = SimReadContext::Sent;

constexpr qint32 kAddress = 61440;
const QByteArray kFetch = "++read \r\n";
// A pass that starts at 0 sends its fetch at 51 and its pauses end at 252:
// each simulated pause of n ms ends n + 1 on. Blocks come at the polls, every
// 50 ms from 0.
constexpr qint64 kFetchMs = 51;
constexpr qint64 kPausesEndMs = 252;

qint64 boundMs(const ReplyTiming& timing) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(timing.bound()).count();
}

// The adapter answers each catch-up 2 ms after it is asked.
class PacedPassTest : public ::testing::Test {
protected:
    PacedPassTest() { context.adapterAnswersVersion(2); }

    SimReadContext context;
};

TEST_F(PacedPassTest, aPassSendsTheAddressThenTheFetchAndEndsWithItsPauses) {
    PacedPass pass(context, Rule::LastValue);
    context.answerEach(kFetch, 5, "17\r\n");
    pass.startRun();
    const Asked first = ask(pass, kAddress);
    EXPECT_EQ(context.scheduler.now(), kPausesEndMs);
    const Asked second = ask(pass, kAddress + 1);
    EXPECT_EQ(context.sentFrom(0), (std::vector<Sent>{{0, "PE61440\r\n"},
                                                      {kFetchMs, "++read \r\n"},
                                                      {kPausesEndMs, "PE61441\r\n"},
                                                      {kPausesEndMs + kFetchMs, "++read \r\n"}}));
    EXPECT_TRUE(first.result.stood());
    EXPECT_TRUE(second.result.stood());
    EXPECT_EQ(context.told(), (std::vector<std::string>{"pass 61440", "pass 61441"}));
}

// What the replies have shown of the bench before the pass.
enum class Habits {
    // Nothing: the bound is a second.
    Fresh,
    // One reply of 100 ms: the bound is 300 ms (the time and four times its
    // half as spread); with one poll more the pass waits until 401.
    Learnt100,
    // Values came with their line ends.
    EndsLines,
};

struct PassCase {
    const char* name;
    Rule rule;
    Habits habits;
    // After the fetch.
    Blocks replies;
    // From the pass's start.
    Expected expected;
};

void PrintTo(const PassCase& c, std::ostream* os) {
    *os << c.name;
}

const PassCase kPassCases[] = {
    {"onTime",
     Rule::LastValue,
     Habits::Fresh,
     {{5, "17\r\n"}},
     {Fault::None, {17}, 252, Adapter::InStep}},
    // After the pauses the pass ends once its value has been quiet 110 ms,
    // looking every 11 ms.
    {"lateWithinTheLearntBound",
     Rule::LastValue,
     Habits::Learnt100,
     {{280, "17\r\n"}},
     {Fault::None, {17}, 461, Adapter::InStep}},
    // Past the bound, but within the poll that comes after it.
    {"lateWithinThePollAfterTheLearntBound",
     Rule::LastValue,
     Habits::Learnt100,
     {{320, "17\r\n"}},
     {Fault::None, {17}, 516, Adapter::InStep}},
    {"latePastTheLearntBound",
     Rule::LastValue,
     Habits::Learnt100,
     {{400, "17\r\n"}},
     {Fault::NoReply, kNoValue, 406, Adapter::Behind}},
    {"missingBeforeAnyReply",
     Rule::LastValue,
     Habits::Fresh,
     kNoReply,
     {Fault::NoReply, kNoValue, 1110, Adapter::Behind}},
    {"missingAfterLearning",
     Rule::WholeValue,
     Habits::Learnt100,
     kNoReply,
     {Fault::NoReply, kNoValue, 406, Adapter::Behind}},
    {"anEmptyLineIsNoReply",
     Rule::LastValue,
     Habits::Learnt100,
     {{5, "\r\n"}},
     {Fault::NoReply, kNoValue, 406, Adapter::Behind}},
    // A reply that is no value ends the pass at its pauses.
    {"garbled",
     Rule::LastValue,
     Habits::Fresh,
     {{5, "#~\r\n"}},
     {Fault::NotAValue, kNoValue, 252, Adapter::Behind}},
    {"garbledWholeValue",
     Rule::WholeValue,
     Habits::Fresh,
     {{5, "ERR\r\n"}},
     {Fault::NotAValue, kNoValue, 252, Adapter::Behind}},
    // A value without its line end is taken once quiet, at the pauses' end;
    // 110 ms later the catch-up goes out, and its answer comes at the poll.
    {"cutAndNothingMoreCame",
     Rule::LastValue,
     Habits::Fresh,
     {{5, "17"}},
     {Fault::None, {17}, 406, Adapter::CaughtUp}},
    {"cutWholeValueOnABenchWithoutLineEnds",
     Rule::WholeValue,
     Habits::Fresh,
     {{5, "17"}},
     {Fault::None, {17}, 406, Adapter::CaughtUp}},
    {"cutWholeValueOnABenchWhoseValuesEndInALineEnd",
     Rule::WholeValue,
     Habits::EndsLines,
     {{5, "17"}},
     {Fault::NoLineEnd, {17}, 373, Adapter::Behind}},
    {"cutLastValueOnABenchWhoseValuesEndInALineEnd",
     Rule::LastValue,
     Habits::EndsLines,
     {{5, "17"}},
     {Fault::None, {17}, 406, Adapter::CaughtUp}},
    {"twoValuesLastValueKeepsTheLater",
     Rule::LastValue,
     Habits::Fresh,
     {{5, "17\r\n"}, {60, "18\r\n"}},
     {Fault::None, {17, 18}, 263, Adapter::InStep}},
    {"twoValuesInOneBlock",
     Rule::LastValue,
     Habits::Fresh,
     {{5, "17\r\n18\r\n"}},
     {Fault::None, {17, 18}, 252, Adapter::InStep}},
    {"twoValuesWholeValueVoids",
     Rule::WholeValue,
     Habits::Fresh,
     {{5, "17\r\n"}, {60, "18\r\n"}},
     {Fault::TwoLines, {17, 18}, 263, Adapter::Behind}},
    // An instrument that repeats itself answers the adapter's read and the fetch.
    {"theSameValueTwiceStands",
     Rule::WholeValue,
     Habits::Fresh,
     {{5, "17\r\n"}, {60, "17\r\n"}},
     {Fault::None, {17, 17}, 263, Adapter::InStep}},
};

class PassCases : public PacedPassTest, public ::testing::WithParamInterface<PassCase> {};

TEST_P(PassCases, endsAndJudgesItsReply) {
    const PassCase& c = GetParam();
    if (c.habits == Habits::EndsLines)
        context.replyHabits().noteValue(ReplyListener::Ending::LineEnd);
    if (c.habits == Habits::Learnt100)
        context.replyHabits().afterFetch().replied(std::chrono::milliseconds(100));
    for (const auto& [ms, bytes] : c.replies)
        context.arriveAt(kFetchMs + ms, bytes);
    PacedPass pass(context, c.rule);
    pass.startRun();

    const Asked asked = ask(pass, kAddress);
    expectAsked(asked, c.expected, context.scheduler.now(), pass,
                context.writesHolding("++ver\r\n"));
    std::vector<std::string> told{"pass 61440"};
    if (c.expected.adapter == Adapter::CaughtUp)
        told.push_back("catching up 61440");
    EXPECT_EQ(context.told(), told);
}

INSTANTIATE_TEST_SUITE_P(Replies, PassCases, ::testing::ValuesIn(kPassCases),
                         [](const ::testing::TestParamInfo<PassCase>& test) {
                             return std::string(test.param.name);
                         });

TEST_F(PacedPassTest, aCutValueIsCaughtUpAfterItHasBeenQuiet) {
    context.arriveAt(kFetchMs + 5, "17");
    PacedPass pass(context, Rule::LastValue);
    ask(pass, kAddress);
    EXPECT_EQ(
        context.sentFrom(0),
        (std::vector<Sent>{{0, "PE61440\r\n"}, {kFetchMs, "++read \r\n"}, {373, "++ver\r\n"}}));
}

TEST_F(PacedPassTest, aCutValueDoesNotStandWhenItsRestCameBeforeTheAdaptersAnswer) {
    context.arriveAt(kFetchMs + 5, "17");
    context.answerNext("++ver\r\n", 2, "5\r\n" + SimReadContext::kVersionAnswer);
    PacedPass pass(context, Rule::LastValue);
    const Asked asked = ask(pass, kAddress);
    EXPECT_EQ(asked.result.fault, Fault::NoLineEnd);
    EXPECT_EQ(asked.values, std::vector<qint32>{17});
    EXPECT_FALSE(pass.behind());
}

TEST_F(PacedPassTest, aReplyAfterThePassGaveUpIsNotThePasss) {
    context.replyHabits().afterFetch().replied(std::chrono::milliseconds(100));
    context.arriveAt(kFetchMs + 400, "17\r\n");
    PacedPass pass(context, Rule::LastValue);
    const Asked asked = ask(pass, kAddress);
    ASSERT_EQ(asked.result.fault, Fault::NoReply);
    context.scheduler.runFor(200);
    EXPECT_EQ(context.repliesToNobody(), QList<QByteArray>{"17"});
}

// The stock firmware reads by itself after each instrument command: its reply
// comes before the fetch, and teaches no wait after the fetch.
TEST_F(PacedPassTest, repliesBeforeTheFetchTeachNoWaitAfterIt) {
    context.answerEach("PE", 1, "17\r\n");
    PacedPass pass(context, Rule::WholeValue);
    pass.startRun();
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(ask(pass, kAddress + i).result.stood());
    EXPECT_EQ(boundMs(context.replyHabits().afterFetch()), PacedPass::kReadReplyPause.count());
}

TEST_F(PacedPassTest, aMissingReplyDoublesTheBoundForTheNextPass) {
    context.replyHabits().afterFetch().replied(std::chrono::milliseconds(100));
    PacedPass pass(context, Rule::LastValue);
    ask(pass, kAddress);
    EXPECT_EQ(boundMs(context.replyHabits().afterFetch()), 600);
}

TEST_F(PacedPassTest, afterAMissingReplyTheAdapterCatchesUpBeforeTheAddressIsAskedAgain) {
    PacedPass pass(context, Rule::LastValue);
    pass.startRun();
    ASSERT_EQ(ask(pass, kAddress).result.fault, Fault::NoReply);
    ASSERT_TRUE(pass.behind());
    const qint64 catchUpAt = context.scheduler.now();
    EXPECT_TRUE(pass.catchUp(kAddress));
    EXPECT_FALSE(pass.behind());
    EXPECT_EQ(context.sentFrom(catchUpAt), (std::vector<Sent>{{0, "++ver\r\n"}}));
    EXPECT_EQ(context.told(), (std::vector<std::string>{"pass 61440", "catching up 61440"}));
}

TEST(PacedPass, aCatchUpThatGetsNoAnswerLeavesThePassBehind) {
    SimReadContext context;
    PacedPass pass(context, Rule::LastValue);
    pass.startRun();
    ask(pass, kAddress);
    EXPECT_FALSE(pass.catchUp(kAddress));
    EXPECT_TRUE(pass.behind());
    // A new run starts in step.
    pass.startRun();
    EXPECT_FALSE(pass.behind());
}

struct SteadyBench {
    qint64 replyMs;
    // Where the learnt bound ends after the passes.
    qint64 boundAtLeastMs;
    qint64 boundAtMostMs;
};

void PrintTo(const SteadyBench& bench, std::ostream* os) {
    *os << bench.replyMs << " ms";
}

class SlowSteadyInstrument : public PacedPassTest,
                             public ::testing::WithParamInterface<SteadyBench> {};

TEST_P(SlowSteadyInstrument, isWaitedForInEveryPassAndTeachesABoundNearItsReplies) {
    const SteadyBench bench = GetParam();
    context.answerEach(kFetch, bench.replyMs, "17\r\n");
    PacedPass pass(context, Rule::WholeValue);
    pass.startRun();
    constexpr int kPasses = 20;
    for (int i = 0; i < kPasses; ++i) {
        const Asked asked = ask(pass, kAddress + i);
        EXPECT_EQ(asked.result.fault, Fault::None) << "pass " << i;
    }
    EXPECT_EQ(context.writesHolding("++ver\r\n"), 0);
    EXPECT_GE(boundMs(context.replyHabits().afterFetch()), bench.boundAtLeastMs);
    EXPECT_LE(boundMs(context.replyHabits().afterFetch()), bench.boundAtMostMs);
}

INSTANTIATE_TEST_SUITE_P(ReplyTimes, SlowSteadyInstrument,
                         ::testing::Values(SteadyBench{165, 200, 300}, SteadyBench{220, 220, 400}),
                         [](const ::testing::TestParamInfo<SteadyBench>& test) {
                             return std::to_string(test.param.replyMs) + "ms";
                         });

} // namespace
