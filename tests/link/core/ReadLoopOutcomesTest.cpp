// The read loop over a pacing whose every ask the test scripts: what it keeps
// of the asks and values, how it moves the bar, and each of the ways it ends.
#include "ReadLoop.h"
#include "SimReadContext.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using Fault = verification::AskFault;
using Outcome = ReadLoop::Outcome;

// 61440, or F000. The expected texts below write the addresses out in decimal: 61440, 61441 and so
// on.
constexpr qint32 kFirst = image::kFirstAddress;
constexpr qint64 kAskMs = 10;

// One ask as the test scripts it: the value stored on the way, what the ask
// came to, and how long it holds the read.
struct Step {
    // May be set together with a fault: the value is then stored on the way, but the ask does not
    // stand. Empty means that nothing is stored.
    std::optional<qint32> value;
    Fault fault = Fault::None;
    // How many asks before this one turn out to be void as well, this one not counted.
    int voidedBefore = 0;
    qint64 takesMs = kAskMs;
    // The link stops reading while the ask is under way.
    bool stops = false;
};

// The members left out keep their defaults: no fault, nothing voided, 10 ms.
Step stands(qint32 value) {
    return {value};
}

Step fails(Fault fault, qint64 takesMs = kAskMs) {
    return {std::nullopt, fault, 0, takesMs};
}

// A pacing that does what the test says: each ask takes the next step given,
// and once they are used up the one `otherwise` makes (by default the
// address's index stands). It falls behind after an ask that did not stand;
// a catch-up answers at once unless told otherwise. Every call the loop makes
// is kept, in order.
class ScriptedPacing : public Pacing {
public:
    struct CatchUpStep {
        bool answered = true;
        qint64 takesMs = 0;
    };

    // The context is kept by reference and must outlive the pacing. It is the fixture's member,
    // while the pacings are locals of the tests.
    ScriptedPacing(SimReadContext& context, bool wholeValuesOnly)
        : m_context(context)
        , m_wholeValuesOnly(wholeValuesOnly) {}

    // Steps are used up in the order they were added, one per ask, whatever address is asked.
    void then(const Step& step) { m_steps.push_back(step); }
    void then(int times, const Step& step) {
        for (int i = 0; i < times; ++i)
            then(step);
    }
    // Called on each ask, even when a scripted step is waiting, because its result is passed as an
    // argument to next(). It should therefore do nothing but make a step.
    void otherwise(std::function<Step(qint32 address)> step) { m_otherwise = std::move(step); }
    void thenCatchUp(const CatchUpStep& step) { m_catchUps.push_back(step); }
    void thenFinish(int voided) { m_finishes.push_back(voided); }

    const std::vector<std::string>& calls() const { return m_calls; }

    void startRun() override { m_calls.push_back("start"); }
    bool behind() const override { return m_behind; }
    // An unanswered catch-up leaves the pacing behind, so the loop has to catch up once more
    // before it may ask.
    bool catchUp(qint32 address) override {
        m_calls.push_back("catch up " + std::to_string(address));
        const CatchUpStep step = next(m_catchUps, CatchUpStep{});
        hold(step.takesMs);
        m_behind = !step.answered;
        return step.answered;
    }
    // The order matters: time passes first, then the value reaches the sink, then the link stops.
    // A step that both brings a value and stops thus shows whether the value that came in time is
    // kept.
    AskResult ask(qint32 address, bool again, ValueSink& sink) override {
        m_calls.push_back((again ? "ask again " : "ask ") + std::to_string(address));
        const Step step = next(m_steps, m_otherwise(address));
        hold(step.takesMs);
        if (step.value)
            sink.storeValue(*step.value);
        if (step.stops)
            m_context.stopReading();
        const AskResult result{step.fault, step.voidedBefore};
        m_behind = !result.stood();
        return result;
    }
    // Gives the number of asks, counted back from the last, that the end of the run voids; 0 once
    // the scripted numbers are used up.
    int finishRun() override {
        m_calls.push_back("finish");
        return next(m_finishes, 0);
    }
    bool wholeValuesOnly() const override { return m_wholeValuesOnly; }

private:
    // Copies the front before it is popped, as a reference to it would no longer be valid
    // afterwards.
    template <typename T> static T next(std::deque<T>& queue, const T& otherwise) {
        if (queue.empty())
            return otherwise;
        const T step = queue.front();
        queue.pop_front();
        return step;
    }
    // The thread is held: time goes on and nothing is handled.
    void hold(qint64 ms) {
        // Moves the simulated clock one millisecond at a time; with 0 ms it does not move at all.
        for (qint64 i = 0; i < ms; ++i)
            m_context.scheduler.sleepOneMillisecond();
    }

    SimReadContext& m_context;
    const bool m_wholeValuesOnly;
    bool m_behind = false;
    std::deque<Step> m_steps;
    std::deque<CatchUpStep> m_catchUps;
    std::deque<int> m_finishes;
    // The value tells where it came from: 61442 gives 2. A scripted value such as 17 can so be
    // told apart from one the fallback made.
    std::function<Step(qint32)> m_otherwise = [](qint32 address) {
        return stands(address - kFirst);
    };
    std::vector<std::string> m_calls;
};

// Consecutive addresses from the start of the image; a count of 0 gives an empty list.
QList<qint32> addresses(int count) {
    QList<qint32> list;
    for (int i = 0; i < count; ++i)
        list.append(kFirst + i);
    return list;
}

// Without a default case a compiler can warn when a new fault is added but not named here. The "?"
// is for a value outside the enumeration.
std::string faultName(Fault fault) {
    switch (fault) {
    case Fault::None:
        return "None";
    case Fault::NoReply:
        return "NoReply";
    case Fault::NotAValue:
        return "NotAValue";
    case Fault::NoLineEnd:
        return "NoLineEnd";
    case Fault::TwoLines:
        return "TwoLines";
    case Fault::OutOfStep:
        return "OutOfStep";
    }
    return "?";
}

// "61440: 7" for an ask whose value stood, "61440: NoReply" for one that did not.
std::vector<std::string> described(const QList<verification::Ask>& asks) {
    std::vector<std::string> texts;
    for (const verification::Ask& ask : asks) {
        // The value decides, not the fault: an ask that stored 17 but did not stand is kept
        // without a value and so shows its fault.
        texts.push_back(std::to_string(ask.address) + ": " +
                        (ask.value ? std::to_string(*ask.value) : faultName(ask.fault)));
    }
    return texts;
}

class ReadLoopOutcomes : public ::testing::Test {
protected:
    SimReadContext context;
    // Filled with the mark for a missing value, so that an entry the loop did not touch can be
    // told from a stored 0.
    image::EepromImage target = image::filledImage(image::kMissingValue);
    QList<qint32> values;
};

// Four steps for three addresses: the second ask fails, so 61441 takes two. That ask is kept in
// asks(), but it stores nothing, tells the view nothing and does not move the bar.
TEST_F(ReadLoopOutcomes, aCompleteReadStoresEachValueKeepsEveryAskAndFillsItsSpan) {
    ScriptedPacing pacing(context, true);
    pacing.then(stands(7));
    pacing.then(fails(Fault::NotAValue));
    pacing.then(stands(8));
    pacing.then(stands(9));
    ReadLoop loop(context, pacing, target, {20, 60});

    EXPECT_EQ(loop.run(addresses(3), &values), Outcome::Complete);
    EXPECT_EQ(target[0], 7);
    EXPECT_EQ(target[1], 8);
    EXPECT_EQ(target[2], 9);
    EXPECT_EQ(target[3], image::kMissingValue);
    EXPECT_EQ(values, (QList<qint32>{7, 8, 9}));
    EXPECT_EQ(described(loop.asks()),
              (std::vector<std::string>{"61440: 7", "61441: NotAValue", "61441: 8", "61442: 9"}));
    EXPECT_EQ(pacing.calls(),
              (std::vector<std::string>{"start", "ask 61440", "ask 61441", "catch up 61441",
                                        "ask again 61441", "ask 61442", "finish"}));
    // Three addresses over 20 to 60 give steps of 20, one for each stored value.
    EXPECT_EQ(context.progress(), (QList<int>{20, 40, 60}));
    EXPECT_EQ(context.told(),
              (std::vector<std::string>{"stored 61440 7", "stored 61441 8", "stored 61442 9"}));
    // A complete run leaves the read address at the end of the whole image, not at 61443, the one
    // after the last address asked.
    EXPECT_EQ(context.linkVariables().readAddress, image::kEndAddress);
}

TEST_F(ReadLoopOutcomes, anAddressIsAskedAgainOnlyOnceTheAdapterHasCaughtUp) {
    ScriptedPacing pacing(context, true);
    pacing.then(fails(Fault::NoReply));
    // Only the first catch-up goes unanswered; the second finds the queue empty and answers. Hence
    // two catch-ups in the calls before the address is asked again.
    pacing.thenCatchUp({false});
    ReadLoop loop(context, pacing, target);

    EXPECT_EQ(loop.run(addresses(2)), Outcome::Complete);
    EXPECT_EQ(pacing.calls(),
              (std::vector<std::string>{"start", "ask 61440", "catch up 61440", "catch up 61440",
                                        "ask again 61440", "ask 61441", "finish"}));
}

// 17 reaches the view while the ask is still under way, before its fault is known. The repeat then
// brings the fallback's 0, and that alone goes into the list of values.
TEST_F(ReadLoopOutcomes, aValueThatDidNotStandIsStoredButNotKept) {
    ScriptedPacing pacing(context, true);
    pacing.then({17, Fault::TwoLines});
    ReadLoop loop(context, pacing, target);

    EXPECT_EQ(loop.run(addresses(1), &values), Outcome::Complete);
    EXPECT_EQ(described(loop.asks()), (std::vector<std::string>{"61440: TwoLines", "61440: 0"}));
    EXPECT_EQ(values, QList<qint32>{0});
    EXPECT_EQ(context.told(), (std::vector<std::string>{"stored 61440 17", "stored 61440 0"}));
}

struct SpanCase {
    const char* name;
    ProgressSpan span;
    int addresses;
    QList<int> progress;
};

// Prints the name in failure messages where GoogleTest would otherwise dump the bytes of the
// struct. It has to stand in the same namespace as the type to be found.
void PrintTo(const SpanCase& c, std::ostream* os) {
    *os << c.name;
}

class ProgressOverASpan : public ReadLoopOutcomes,
                          public ::testing::WithParamInterface<SpanCase> {};

// The bar stands at start + (end - start) * index / (count - 1), rounded down. For 50 to 100 over
// five addresses the second value gives 50 + 12 = 62 and the fourth 50 + 37 = 87. A single address
// has no such step and goes straight to the end of the span.
TEST_P(ProgressOverASpan, movesTheBarByPositionFromItsStartToItsEnd) {
    const SpanCase& c = GetParam();
    ScriptedPacing pacing(context, true);
    ReadLoop loop(context, pacing, target, c.span);
    ASSERT_EQ(loop.run(addresses(c.addresses)), Outcome::Complete);
    EXPECT_EQ(context.progress(), c.progress);
}

INSTANTIATE_TEST_SUITE_P(
    Spans, ProgressOverASpan,
    ::testing::Values(SpanCase{"wholeBar", {0, 100}, 5, {0, 25, 50, 75, 100}},
                      SpanCase{"secondHalf", {50, 100}, 5, {50, 62, 75, 87, 100}},
                      SpanCase{"oneAddressFillsItsSpan", {0, 50}, 1, {50}},
                      SpanCase{"anEmptySpanStays", {100, 100}, 3, {100, 100, 100}}),
    [](const ::testing::TestParamInfo<SpanCase>& test) { return std::string(test.param.name); });

// The third ask voids itself and the two before it, so the read goes back to 61440. The values 10
// and 11 are taken out of the list again and replaced by what the new asks bring.
TEST_F(ReadLoopOutcomes, asksVoidedByALaterResultAreAskedAgainFromTheFirstOfThem) {
    ScriptedPacing pacing(context, true);
    pacing.then(stands(10));
    pacing.then(stands(11));
    pacing.then({12, Fault::OutOfStep, 2});
    ReadLoop loop(context, pacing, target);

    EXPECT_EQ(loop.run(addresses(4), &values), Outcome::Complete);
    // The voided asks stay in the record, with their values replaced by the fault.
    EXPECT_EQ(described(loop.asks()),
              (std::vector<std::string>{"61440: OutOfStep", "61441: OutOfStep", "61442: OutOfStep",
                                        "61440: 0", "61441: 1", "61442: 2", "61443: 3"}));
    EXPECT_EQ(values, (QList<qint32>{0, 1, 2, 3}));
    EXPECT_EQ(target[0], 0);
    EXPECT_EQ(target[1], 1);
    // Only the first address of the three is "asked again" after the catch-up; the two after it
    // are plain asks, as the read simply moves forward from there.
    EXPECT_EQ(pacing.calls(),
              (std::vector<std::string>{"start", "ask 61440", "ask 61441", "ask 61442",
                                        "catch up 61440", "ask again 61440", "ask 61441",
                                        "ask 61442", "ask 61443", "finish"}));
}

// finishRun can still void asks after the last address. The loop then goes back by that many, asks
// 61441 and 61442 anew and has to finish once more. No catch-up comes in between, because the last
// ask stood and the pacing is not behind.
TEST_F(ReadLoopOutcomes, asksVoidedAtTheRunsEndAreAskedAgainBeforeItIsComplete) {
    ScriptedPacing pacing(context, true);
    pacing.thenFinish(2);
    ReadLoop loop(context, pacing, target);

    EXPECT_EQ(loop.run(addresses(3), &values), Outcome::Complete);
    EXPECT_EQ(described(loop.asks()),
              (std::vector<std::string>{"61440: 0", "61441: OutOfStep", "61442: OutOfStep",
                                        "61441: 1", "61442: 2"}));
    EXPECT_EQ(values, (QList<qint32>{0, 1, 2}));
    EXPECT_EQ(pacing.calls(),
              (std::vector<std::string>{"start", "ask 61440", "ask 61441", "ask 61442", "finish",
                                        "ask 61441", "ask 61442", "finish"}));
}

// Catch-ups take no time here, so the asks alone move the clock. The time is looked at between
// asks, which is why the read may run over the limit by up to one ask of 250 ms.
TEST_F(ReadLoopOutcomes, aReadWithoutAValueForAMinuteStalls) {
    constexpr qint64 kSlowAskMs = 250;
    ScriptedPacing pacing(context, true);
    pacing.otherwise([](qint32) { return fails(Fault::NoReply, kSlowAskMs); });
    ReadLoop loop(context, pacing, target);

    EXPECT_EQ(loop.run(addresses(2)), Outcome::Stalled);
    const qint64 minute = std::chrono::milliseconds(ReadLoop::kGiveUpWithoutValue).count();
    EXPECT_GT(context.scheduler.now(), minute);
    EXPECT_LE(context.scheduler.now(), minute + kSlowAskMs);
    EXPECT_EQ(context.linkVariables().readAddress, kFirst);
}

// 100 failed asks take 25 s, and the value stands at 25.25 s. If the limit still counted from the
// start, the read would end about 25 s too early for the bounds below.
TEST_F(ReadLoopOutcomes, aValueThatStandsStartsTheMinuteAgain) {
    constexpr qint64 kSlowAskMs = 250;
    ScriptedPacing pacing(context, true);
    pacing.then(100, fails(Fault::NoReply, kSlowAskMs));
    pacing.then({5, Fault::None, 0, kSlowAskMs});
    pacing.otherwise([](qint32) { return fails(Fault::NoReply, kSlowAskMs); });
    ReadLoop loop(context, pacing, target);

    EXPECT_EQ(loop.run(addresses(2)), Outcome::Stalled);
    const qint64 stood = 101 * kSlowAskMs;
    const qint64 minute = std::chrono::milliseconds(ReadLoop::kGiveUpWithoutValue).count();
    EXPECT_GT(context.scheduler.now(), stood + minute);
    EXPECT_LE(context.scheduler.now(), stood + minute + kSlowAskMs);
    EXPECT_EQ(target[0], 5);
    // The address whose value stood is done; the read stalled on the one after it.
    EXPECT_EQ(context.linkVariables().readAddress, kFirst + 1);
}

struct BrokenCase {
    const char* name;
    bool wholeValuesOnly;
    // What the asks came to, in order; None: the address's index stood.
    std::vector<Fault> faults;
    Outcome outcome;
    // All asks of the run over two addresses, failed ones included.
    int asks;
    QString refusal;
};

void PrintTo(const BrokenCase& c, std::ostream* os) {
    *os << c.name;
}

// The message names the address in hex, so 61440 shows as F000.
const QString kNeverWhole = QStringLiteral("F000 never gave its value whole: 8 asks brought a "
                                           "value without its line end or cut in two. Nothing "
                                           "was saved.");
const QString kMoreThanOne = QStringLiteral("F000 brought more than one reply to each of 8 "
                                            "asks: its value cannot be told. Nothing was saved.");

// No refusal: the read went on.
const QString kAccepted;

// One short of the number at which an address is refused.
const std::vector<Fault> kSevenCut(7, Fault::NoLineEnd);

// Takes the list by value, so kSevenCut itself stays as it is and can serve for several rows.
std::vector<Fault> followedBy(std::vector<Fault> faults, Fault last) {
    faults.push_back(last);
    return faults;
}

// The texts and kSevenCut must stay above this table: objects of one file are initialised in the
// order they are written, and the rows copy from them. The number of asks is the failed ones plus
// one for each value that stands: eight missing replies and two values make 10, twelve cut replies
// and two values 14. A refused read ends at the eighth broken reply, without reaching the second
// address.
const BrokenCase kBrokenCases[] = {
    {"eightCutReplies", true, std::vector<Fault>(8, Fault::NoLineEnd), Outcome::Refused, 8,
     kNeverWhole},
    {"eightDoubledReplies", true, std::vector<Fault>(8, Fault::TwoLines), Outcome::Refused, 8,
     kMoreThanOne},
    {"theEighthNamesWhy", true, followedBy(kSevenCut, Fault::TwoLines), Outcome::Refused, 8,
     kMoreThanOne},
    {"sevenCutRepliesThenAValue", true, followedBy(kSevenCut, Fault::None), Outcome::Complete, 9,
     kAccepted},
    {"missingRepliesAreNotBroken", true, std::vector<Fault>(8, Fault::NoReply), Outcome::Complete,
     10, kAccepted},
    {"repliesThatAreNoValueAreNotBroken", true, std::vector<Fault>(8, Fault::NotAValue),
     Outcome::Complete, 10, kAccepted},
    {"voidedAsksAreNotBroken", true, std::vector<Fault>(8, Fault::OutOfStep), Outcome::Complete, 10,
     kAccepted},
    {"aPacingThatTakesTheLastValueRefusesNothing", false, std::vector<Fault>(12, Fault::NoLineEnd),
     Outcome::Complete, 14, kAccepted},
    {"aPacingThatTakesTheLastValueRefusesNoDoubledReply", false,
     std::vector<Fault>(12, Fault::TwoLines), Outcome::Complete, 14, kAccepted},
    // Counted by address: four of the first and four of the second.
    {"eachAddressCountsItsOwn",
     true,
     {Fault::NoLineEnd, Fault::NoLineEnd, Fault::NoLineEnd, Fault::NoLineEnd, Fault::None,
      Fault::NoLineEnd, Fault::NoLineEnd, Fault::NoLineEnd, Fault::NoLineEnd},
     Outcome::Complete,
     10,
     kAccepted},
};

class BrokenReplies : public ReadLoopOutcomes, public ::testing::WithParamInterface<BrokenCase> {};

// Broken means cut or doubled. Both count together for an address, and the last one picks the
// message: seven cut replies and then a doubled one give the text about more than one reply.
TEST_P(BrokenReplies, refuseAnAddressOnlyWhenItKeepsBringingThem) {
    const BrokenCase& c = GetParam();
    ScriptedPacing pacing(context, c.wholeValuesOnly);
    // A broken reply brings 17 along, so that there is a value the loop could wrongly take. Once
    // the listed faults are used up, the pacing's fallback answers.
    for (const Fault fault : c.faults)
        pacing.then(fault == Fault::None ? Step{0} : Step{17, fault});
    ReadLoop loop(context, pacing, target);

    EXPECT_EQ(loop.run(addresses(2)), c.outcome);
    EXPECT_EQ(loop.asks().size(), c.asks);
    EXPECT_EQ(loop.refusal(), c.refusal);
}

INSTANTIATE_TEST_SUITE_P(Faults, BrokenReplies, ::testing::ValuesIn(kBrokenCases),
                         [](const ::testing::TestParamInfo<BrokenCase>& test) {
                             return std::string(test.param.name);
                         });

// The run is started before the loop looks whether it may go on, so "start" is the only call;
// neither an ask nor a finish follows.
TEST_F(ReadLoopOutcomes, aReadThatMayNotGoOnAsksNothing) {
    context.stopReading();
    ScriptedPacing pacing(context, true);
    ReadLoop loop(context, pacing, target);

    EXPECT_EQ(loop.run(addresses(2)), Outcome::Stopped);
    EXPECT_TRUE(loop.asks().isEmpty());
    EXPECT_EQ(pacing.calls(), std::vector<std::string>{"start"});
}

// The stop is noticed only after the ask is over. Its value 5 counts, the read address moves on to
// the third address, and that one is not asked.
TEST_F(ReadLoopOutcomes, aReadStoppedDuringAnAskEndsAfterItKeepingWhatStood) {
    ScriptedPacing pacing(context, true);
    pacing.then(stands(4));
    pacing.then({5, Fault::None, 0, kAskMs, true});
    ReadLoop loop(context, pacing, target);

    EXPECT_EQ(loop.run(addresses(3), &values), Outcome::Stopped);
    EXPECT_EQ(values, (QList<qint32>{4, 5}));
    EXPECT_EQ(target[2], image::kMissingValue);
    EXPECT_EQ(context.linkVariables().readAddress, kFirst + 2);
}

struct HeldCase {
    const char* name;
    // A first ask that gets nothing, so that the adapter catches up.
    bool catchUpFirst;
    // Used only when catchUpFirst is set.
    qint64 catchUpMs;
    qint64 askMs;
    Outcome outcome;
};

void PrintTo(const HeldCase& c, std::ostream* os) {
    *os << c.name;
}

class HeldPasses : public ReadLoopOutcomes, public ::testing::WithParamInterface<HeldCase> {};

// A pass is timed from its ask, not from the catch-up before it.
TEST_P(HeldPasses, endTheReadOnceAPassHasTakenThreeSeconds) {
    const HeldCase& c = GetParam();
    ScriptedPacing pacing(context, true);
    if (c.catchUpFirst) {
        // This failed ask takes 10 ms and leaves the pacing behind, which is what makes the loop
        // catch up before the ask that is measured.
        pacing.then(fails(Fault::NoReply));
        pacing.thenCatchUp({true, c.catchUpMs});
    }
    pacing.then({1, Fault::None, 0, c.askMs});
    ReadLoop loop(context, pacing, target);

    EXPECT_EQ(loop.run(addresses(2)), c.outcome);
    // The pass that was held still stored its value.
    EXPECT_EQ(target[0], 1);
}

// The limit itself is already too long: 2999 ms goes on, 3000 ms ends the read. In the third row
// catch-up and ask take 3500 ms together, yet the read completes, since the ask alone took 1000.
INSTANTIATE_TEST_SUITE_P(
    Deadline, HeldPasses,
    ::testing::Values(HeldCase{"justUnderThreeSeconds", false, 0, 2999, Outcome::Complete},
                      HeldCase{"threeSeconds", false, 0, 3000, Outcome::HeldTooLong},
                      HeldCase{"aLongCatchUpIsNotThePasss", true, 2500, 1000, Outcome::Complete},
                      HeldCase{"aHeldPassAfterACatchUp", true, 100, 3000, Outcome::HeldTooLong}),
    [](const ::testing::TestParamInfo<HeldCase>& test) { return std::string(test.param.name); });

} // namespace
