// The catch-up alone: "++ver" after whatever commands come before it, what
// came before the adapter's answer kept aside, the answer waited for a second.
#include "CatchUp.h"
#include "SimReadContext.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

const QByteArray kAnswer = SimReadContext::kVersionAnswer;
// The answer's line without its line end, to glue things to.
const QByteArray kAnswerText = kAnswer.trimmed();

std::vector<std::string> strings(const QList<QByteArray>& lines) {
    std::vector<std::string> texts;
    for (const QByteArray& line : lines)
        texts.push_back(line.toStdString());
    return texts;
}

// The paced read's catch-up: blocks come at the poll, the wait steps. The
// quick read's: blocks come as they arrive, the wait wakes with them.
enum class ReadKind { Paced, Quick };

struct Finished {
    CatchUp::Result result;
    qint64 endedMs = 0;
};

Finished catchUp(SimReadContext& context, ReadKind kind, const QByteArray& commandsBefore = {}) {
    SteppedWait stepped(context);
    WokenWait woken(context);
    context.deliverOnArrival(kind == ReadKind::Quick);
    ReplyWait& wait = kind == ReadKind::Quick ? static_cast<ReplyWait&>(woken) : stepped;
    Finished finished{CatchUp::run(context, wait, commandsBefore)};
    finished.endedMs = context.scheduler.now();
    return finished;
}

// What the catch-up came to.
enum class Answer {
    // The adapter answered, and nothing came before.
    InStep,
    // The adapter answered, after something more or with something glued.
    AfterMore,
    // No answer in time.
    Missing,
    MissingAfterMore,
};

// When the catch-up returns: the quick one as the answer arrives, the paced
// one at the step after the poll that brings it.
struct Ends {
    qint64 quickMs;
    qint64 pacedMs;
};

struct CatchUpCase {
    const char* name;
    // Blocks as they arrive, in ms from the query.
    std::vector<std::pair<qint64, QByteArray>> arrivals;
    Answer answer;
    std::vector<std::string> repliesBefore;
    Ends ends;
};

void PrintTo(const CatchUpCase& c, std::ostream* os) {
    *os << c.name;
}

const std::vector<std::string> kNothingBefore;
// At once; the paced catch-up steps past the poll at 50.
const Ends kAtOnce{2, 55};
const Ends kAtTheBound{1000, 1001};

const CatchUpCase kCatchUpCases[] = {
    {"answerAtOnce", {{2, kAnswer}}, Answer::InStep, kNothingBefore, kAtOnce},
    {"valuesBefore",
     {{2, "17\r\n"}, {30, "18\r\n" + kAnswer}},
     Answer::AfterMore,
     {"17", "18"},
     {30, 55}},
    {"garbageBefore", {{2, "#~!\r\n" + kAnswer}}, Answer::AfterMore, {"#~!"}, kAtOnce},
    {"emptyLinesBefore", {{2, "\r\n\n\r\n" + kAnswer}}, Answer::InStep, kNothingBefore, kAtOnce},
    {"strayCarriageReturnBefore", {{2, "\r" + kAnswer}}, Answer::InStep, kNothingBefore, kAtOnce},
    {"answerGluedAfterAValue", {{2, "17" + kAnswer}}, Answer::AfterMore, kNothingBefore, kAtOnce},
    {"somethingGluedAfterTheAnswer",
     {{2, kAnswerText + "17\r\n"}},
     Answer::AfterMore,
     kNothingBefore,
     kAtOnce},
    {"whatFollowsTheAnswerIsNotLookedAt",
     {{2, kAnswer + "17\r\n#~\r\n"}},
     Answer::InStep,
     kNothingBefore,
     kAtOnce},
    {"answerCutOverTwoBlocks",
     {{2, kAnswer.left(10)}, {60, kAnswer.mid(10)}},
     Answer::InStep,
     kNothingBefore,
     {60, 110}},
    {"noAnswer", {}, Answer::Missing, kNothingBefore, kAtTheBound},
    {"onlyValuesAndNoAnswer", {{2, "17\r\n"}}, Answer::MissingAfterMore, {"17"}, kAtTheBound},
    {"answerAfterTheBound", {{1200, kAnswer}}, Answer::Missing, kNothingBefore, kAtTheBound},
    {"answerJustWithinTheBound", {{990, kAnswer}}, Answer::InStep, kNothingBefore, {990, 1001}},
};

class CatchUpCases : public ::testing::TestWithParam<CatchUpCase> {};

TEST_P(CatchUpCases, keepsAsideWhatCameBeforeTheAdaptersAnswer) {
    const CatchUpCase& c = GetParam();
    const bool caughtUp = c.answer == Answer::InStep || c.answer == Answer::AfterMore;
    const bool moreBefore = c.answer == Answer::AfterMore || c.answer == Answer::MissingAfterMore;
    for (const ReadKind kind : {ReadKind::Quick, ReadKind::Paced}) {
        SCOPED_TRACE(kind == ReadKind::Quick ? "quick" : "paced");
        SimReadContext context;
        for (const auto& [ms, bytes] : c.arrivals)
            context.arriveAt(ms, bytes);
        const Finished finished = catchUp(context, kind);
        EXPECT_EQ(finished.result.caughtUp, caughtUp);
        EXPECT_EQ(finished.result.moreBefore, moreBefore);
        EXPECT_EQ(strings(finished.result.repliesBefore), c.repliesBefore);
        EXPECT_EQ(finished.endedMs, kind == ReadKind::Quick ? c.ends.quickMs : c.ends.pacedMs);
        EXPECT_EQ(context.sentFrom(0), (std::vector<SimReadContext::Sent>{{0, "++ver\r\n"}}));
    }
}

INSTANTIATE_TEST_SUITE_P(Replies, CatchUpCases, ::testing::ValuesIn(kCatchUpCases),
                         [](const ::testing::TestParamInfo<CatchUpCase>& test) {
                             return std::string(test.param.name);
                         });

TEST(CatchUp, sendsTheCommandsBeforeItAndItsQueryAsOneWriteAndKeepsTheirAnswers) {
    SimReadContext context;
    context.arriveAt(2, "1\r\n" + kAnswer);
    const Finished finished = catchUp(context, ReadKind::Quick, "++auto\r\n");
    EXPECT_EQ(context.sentFrom(0), (std::vector<SimReadContext::Sent>{{0, "++auto\r\n++ver\r\n"}}));
    EXPECT_TRUE(finished.result.caughtUp);
    EXPECT_EQ(strings(finished.result.repliesBefore), std::vector<std::string>{"1"});
}

// Whoever listened before the catch-up.
class HeardAfter : public ReplyListener {
public:
    void takeReply(const QByteArray& reply, Ending) override {
        m_replies.push_back(reply.toStdString());
    }
    const std::vector<std::string>& replies() const { return m_replies; }

private:
    std::vector<std::string> m_replies;
};

TEST(CatchUp, anAnswerAfterTheBoundGoesToWhoeverListenedBefore) {
    SimReadContext context;
    HeardAfter before;
    context.listenWith(&before);
    context.arriveAt(1200, kAnswer);
    const Finished finished = catchUp(context, ReadKind::Quick);
    EXPECT_FALSE(finished.result.caughtUp);
    EXPECT_TRUE(before.replies().empty());
    context.scheduler.runFor(300);
    EXPECT_EQ(before.replies(), std::vector<std::string>{kAnswerText.toStdString()});
}

TEST(CatchUp, aLineUnderWayBeforeItIsNotGluedToWhatComesBeforeTheAnswer) {
    SimReadContext context;
    context.arriveAt(10, "12");
    context.scheduler.runFor(60);
    ASSERT_TRUE(context.lineUnderWay());
    context.arriveAt(62, "34\r\n" + kAnswer);
    const Finished finished = catchUp(context, ReadKind::Quick);
    EXPECT_EQ(strings(finished.result.repliesBefore), std::vector<std::string>{"34"});
}

TEST(CatchUp, aLineBegunAfterTheAnswerIsForgotten) {
    SimReadContext context;
    context.arriveAt(2, kAnswer + "12");
    const Finished finished = catchUp(context, ReadKind::Quick);
    ASSERT_TRUE(finished.result.caughtUp);
    EXPECT_FALSE(context.lineUnderWay());
    context.arriveAt(20, "3\r\n");
    context.scheduler.runFor(50);
    EXPECT_EQ(strings(context.repliesToNobody()), std::vector<std::string>{"3"});
}

// A board that resets when its port opens may send noise without a line end
// before its first answer: the answer is known by the adapter's name, and
// a later answer without the noise is that answer, nothing glued to it.
TEST(CatchUp, anAdapterFirstHeardAfterNoiseIsInStepWhenItAnswersWithoutIt) {
    SimReadContext context;
    context.setDialect(*AdapterDialect::fromVersionAnswer("\xF0\x80" + kAnswerText));
    context.arriveAt(2, kAnswer);
    const Finished finished = catchUp(context, ReadKind::Quick);
    EXPECT_TRUE(finished.result.caughtUp);
    EXPECT_FALSE(finished.result.moreBefore);
}

TEST(CatchUp, aReadThatMayNotGoOnWaitsForNoAnswer) {
    for (const ReadKind kind : {ReadKind::Quick, ReadKind::Paced}) {
        SimReadContext context;
        context.stopReading();
        context.arriveAt(2, kAnswer);
        const Finished finished = catchUp(context, kind);
        EXPECT_FALSE(finished.result.caughtUp);
        EXPECT_EQ(finished.endedMs, 0);
        EXPECT_EQ(context.writesHolding("++ver\r\n"), 1);
    }
}

} // namespace
