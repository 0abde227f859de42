// The quick read on simulated time: every address as fast as the replies
// come, then verified, through every adapter firmware and instrument and
// through faults, each read compared entry by entry with the instrument.
#include "LinkTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using sim::AdapterFirmware;
using sim::SecondRead;
using std::chrono::milliseconds;
using Kind = RecordingView::BoxKind;

// The end message is compared as a whole, so a read that finishes without the word that its values
// were verified does not pass for a good one.
const QString kVerifiedEnd =
    QStringLiteral("EEPROM readed... Verified: every address gave the same value twice.");

// Compares entry by entry and stops at the first difference: the ASSERT leaves this helper only,
// so one shifted read gives one failure with its address in hex, not up to 2048 of them, and the
// caller goes on to its next check.
void expectTheInstrumentsImage(const LinkRig& rig) {
    const image::EepromImage& read = rig.link.document().values();
    // The cast keeps bytes above 127 from turning negative where char is signed: 0xFF has to
    // compare as 255, not as -1.
    for (int i = 0; i < image::kImageSize; ++i)
        ASSERT_EQ(read[static_cast<std::size_t>(i)], static_cast<quint8>(rig.adapter.image()[i]))
            << "address " << std::hex << image::kFirstAddress + i;
}

// One row of the table below: who answers, what goes wrong on the way, and how long the read may
// take. Without a value in `within`, the time is not checked.
struct QuickBench {
    const char* name;
    AdapterFirmware firmware;
    SecondRead instrument;
    // A plain function pointer, so the lambdas in the table can convert to it only as long as they
    // capture nothing.
    void (*fault)(sim::SimConfig&);
    // A bench without faults is read and verified within this long.
    std::optional<milliseconds> within;
};

class QuickRead : public ::testing::TestWithParam<QuickBench> {};

// The config is complete before the rig is built from it. The fault is applied last, after
// firmware and instrument, so a fault that set either of those would win over the row's own
// choice.
TEST_P(QuickRead, givesTheInstrumentsImageVerified) {
    const QuickBench& bench = GetParam();
    sim::SimConfig config;
    config.adapterFirmware = bench.firmware;
    config.secondRead = bench.instrument;
    if (bench.fault)
        bench.fault(config);
    LinkRig rig(config);
    const qint64 took = linktest::quickReadThroughTheWindowsSteps(rig);
    EXPECT_EQ(rig.view.boxTexts(Kind::Error), QStringList());
    // The list must hold this one text and nothing else, so a second information box would fail as
    // well as a missing one.
    EXPECT_EQ(rig.view.boxTexts(Kind::Information), QStringList{kVerifiedEnd});
    EXPECT_EQ(rig.link.variables().linkState, LinkState::Idle);
    EXPECT_TRUE(rig.view.isEnabled(LinkButton::SaveBin));
    expectTheInstrumentsImage(rig);
    // Faults cost time through repeats and waiting, so just the rows with noFault carry a bound:
    // 30 s for the original firmware, 15 s for the stock ones.
    if (bench.within) {
        EXPECT_LT(took, bench.within->count());
    }
}

void noFault(sim::SimConfig&) {}

// The names at the start of the rows become part of the test names, so they have to be unique and
// made of letters and digits only.
INSTANTIATE_TEST_SUITE_P(
    Benches, QuickRead,
    ::testing::Values(
        QuickBench{"original", AdapterFirmware::Original, SecondRead::Repeat, noFault,
                   milliseconds(30'000)},
        QuickBench{"stock053Repeat", AdapterFirmware::Stock053, SecondRead::Repeat, noFault,
                   milliseconds(15'000)},
        QuickBench{"stock053Once", AdapterFirmware::Stock053, SecondRead::Once, noFault,
                   milliseconds(15'000)},
        QuickBench{"stock051Repeat", AdapterFirmware::Stock051, SecondRead::Repeat, noFault,
                   milliseconds(15'000)},
        QuickBench{"stock051Once", AdapterFirmware::Stock051, SecondRead::Once, noFault,
                   milliseconds(15'000)},
        QuickBench{"stock053SlowInstrument", AdapterFirmware::Stock053, SecondRead::Once,
                   [](sim::SimConfig& c) { c.replyDelay = milliseconds(45); }, std::nullopt},
        QuickBench{"originalDrops", AdapterFirmware::Original, SecondRead::Repeat,
                   [](sim::SimConfig& c) { c.dropEvery = 29; }, std::nullopt},
        QuickBench{"stock053Drops", AdapterFirmware::Stock053, SecondRead::Once,
                   [](sim::SimConfig& c) { c.dropEvery = 29; }, std::nullopt},
        QuickBench{"originalGarbage", AdapterFirmware::Original, SecondRead::Repeat,
                   [](sim::SimConfig& c) { c.garbageEvery = 31; }, std::nullopt},
        QuickBench{"stock053Garbage", AdapterFirmware::Stock053, SecondRead::Repeat,
                   [](sim::SimConfig& c) { c.garbageEvery = 31; }, std::nullopt},
        QuickBench{"originalEveryReplyLate", AdapterFirmware::Original, SecondRead::Repeat,
                   [](sim::SimConfig& c) { c.latency = milliseconds(300); }, std::nullopt},
        QuickBench{"stock053EveryReplyLate", AdapterFirmware::Stock053, SecondRead::Repeat,
                   [](sim::SimConfig& c) { c.usbDelay = milliseconds(300); }, std::nullopt},
        QuickBench{"originalOneInSevenLate", AdapterFirmware::Original, SecondRead::Repeat,
                   [](sim::SimConfig& c) { c.lateEvery = 7; }, std::nullopt},
        QuickBench{"originalSplitReplies", AdapterFirmware::Original, SecondRead::Repeat,
                   [](sim::SimConfig& c) { c.splitAnswers = true; }, std::nullopt},
        QuickBench{"stock053NoLineEnds", AdapterFirmware::Stock053, SecondRead::Once,
                   [](sim::SimConfig& c) { c.replyShape = sim::ReplyShape::NoLineEnd; },
                   std::nullopt},
        QuickBench{"originalTwoRepliesInABlock", AdapterFirmware::Original, SecondRead::Repeat,
                   [](sim::SimConfig& c) {
                       c.replyShape = sim::ReplyShape::TwoReplies;
                       c.replyShapeEvery = 13;
                   },
                   std::nullopt}),
    [](const ::testing::TestParamInfo<QuickBench>& test) { return test.param.name; });

// The counterpart of the tests above: here the read ends, but its values must not be offered for
// saving.
TEST(QuickReadFaults, aBenchWhoseRepliesAllComeOneAddressLateIsNotVerifiedAndNothingIsSaved) {
    sim::SimConfig config;
    config.shiftReplies = true;
    LinkRig rig(config);
    linktest::quickReadThroughTheWindowsSteps(rig);
    const QStringList errors = rig.view.boxTexts(Kind::Error);
    // An ASSERT, because first() below needs a list that is not empty.
    ASSERT_EQ(errors.size(), 1);
    // Only the start of the message is fixed; what follows the colon is printed if the check
    // fails.
    EXPECT_TRUE(errors.first().startsWith(
        QStringLiteral("The replies do not keep to the addresses asked: ")))
        << errors.first().toStdString();
    EXPECT_TRUE(rig.view.boxTexts(Kind::Information).isEmpty());
    EXPECT_FALSE(rig.link.document().complete());
    EXPECT_FALSE(rig.view.isEnabled(LinkButton::SaveBin));
    EXPECT_TRUE(rig.view.isEnabled(LinkButton::Read));
    // A verified read ends in Idle. This one goes back to InstrumentReady with Read enabled, so
    // the user can try again without searching and identifying first.
    EXPECT_EQ(rig.link.variables().linkState, LinkState::InstrumentReady);
}

// The steps up to identification are made by hand here, because the watch on the adapter has to be
// scheduled before the click that runs the read.
TEST(QuickReadFaults, anAdapterThatVanishesMidReadStopsTheReadWithAMessageAndNothingSaved) {
    sim::SimConfig config;
    config.adapterFirmware = AdapterFirmware::Stock053;
    config.vanishAfterReads = 700;
    LinkRig rig(config);
    EXPECT_TRUE(rig.openToAdapterReady());
    EXPECT_TRUE(rig.searchUntilAddressed());
    EXPECT_TRUE(rig.identify());
    rig.view.chooseQuickRead(true);
    // The line goes when the adapter has passed on its 700th value.
    rig.scheduler.at(rig.scheduler.now() + 1, [&] {
        // The function schedules itself again, so it needs a place that outlives this outer
        // lambda. It holds the shared pointer by value and can still reach itself when the
        // scheduler calls it a millisecond later.
        const auto check = std::make_shared<std::function<void()>>();
        *check = [&rig, check] {
            // Looks once per simulated millisecond. After the channel has vanished it is not
            // scheduled again, so the watch ends there.
            if (rig.adapter.vanished())
                rig.channel.vanish();
            else
                rig.scheduler.after(1, *check);
        };
        (*check)();
    });
    // The whole read runs inside this click, which is why the outcome can be checked on the next
    // line.
    rig.click(LinkButton::Read);
    EXPECT_EQ(rig.view.boxTexts(Kind::Error).size(), 1);
    EXPECT_TRUE(rig.view.boxTexts(Kind::Error).first().startsWith(QStringLiteral("No value came")));
    EXPECT_FALSE(rig.link.document().complete());
    EXPECT_FALSE(rig.view.isEnabled(LinkButton::SaveBin));
}

// Two passes over 2048 addresses are at least 4096 asks. The bound of 80 lines therefore fails as
// soon as single replies are logged, while the lines for the passes and the repeats still fit.
TEST(QuickReadLog, tellsEachPassAndEachAddressAskedAgainNotEveryReply) {
    sim::SimConfig config;
    config.adapterFirmware = AdapterFirmware::Stock053;
    config.dropEvery = 500;
    LinkRig rig(config);
    // Lines written before the read are cut off by this count, so they do not use up the bound.
    const qsizetype before = rig.view.logLines().size();
    linktest::quickReadThroughTheWindowsSteps(rig);
    const QStringList log = rig.view.logLines().mid(before);
    EXPECT_LT(log.size(), 80) << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Quick read: all 2048 addresses")));
    EXPECT_TRUE(
        log.contains(QStringLiteral("Quick read: all 2048 addresses again, in another order")));
    // The addresses run from F000 to F7FF, so "Asking F" matches a repeat whichever address it was
    // for. Which ones are dropped is left open.
    bool askedAgain = false;
    for (const QString& line : log)
        askedAgain = askedAgain || line.startsWith(QStringLiteral("Asking F"));
    EXPECT_TRUE(askedAgain);
}

} // namespace
