#include "LinkTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using linktest::scriptedAdapter;
using linktest::writesOf;
using Kind = RecordingView::BoxKind;
using std::chrono::milliseconds;

// One pass in simulated time: "PE" at its start, "++read " 51 ms later after
// the 50 ms pause, and the next pass 201 ms after that.
constexpr qint64 kPass = 252;

QByteArray peCommand(qint32 address) {
    return "PE" + QByteArray::number(address) + "\r\n";
}

QList<QByteArray> peWrites(const SimulatedChannel& channel) {
    QList<QByteArray> commands;
    for (const auto& write : channel.writes()) {
        if (write.bytes.startsWith("PE"))
            commands.append(write.bytes);
    }
    return commands;
}

// What the instrument holds, as the image should hold it after a read.
image::EepromImage expectedImage(const QByteArray& eeprom) {
    image::EepromImage expected{};
    for (int i = 0; i < image::kImageSize; ++i)
        expected[static_cast<std::size_t>(i)] = static_cast<quint8>(eeprom[i]);
    return expected;
}

void bringToInstrumentReady(LinkRig& rig) {
    ASSERT_TRUE(rig.openToAdapterReady());
    ASSERT_TRUE(rig.searchUntilAddressed());
    ASSERT_TRUE(rig.identify());
}

TEST(Read, aWholeReadStoresEveryByteOfTheInstrumentAndEnablesTheSaveButtons) {
    LinkRig rig;
    bringToInstrumentReady(rig);
    const qint64 started = rig.scheduler.now();
    const qsizetype logBefore = rig.view.logLines().size();
    ASSERT_TRUE(rig.readWholeEeprom());

    EXPECT_EQ(rig.link.document().values(), expectedImage(rig.adapter.image()));
    const QList<QByteArray> commands = peWrites(rig.channel);
    ASSERT_EQ(commands.size(), image::kImageSize);
    EXPECT_EQ(commands.first(), QByteArray("PE61440\r\n"));
    EXPECT_EQ(commands.last(), QByteArray("PE63487\r\n"));
    EXPECT_EQ(writesOf(rig.channel, "++read \r\n").size(), image::kImageSize);
    EXPECT_GE(rig.scheduler.now() - started, 2048LL * 250);

    EXPECT_EQ(rig.view.boxTexts(Kind::Information),
              QStringList{QStringLiteral("EEPROM readed...")});
    EXPECT_EQ(rig.view.progress(), 0);
    const QList<int>& progress = rig.view.progressHistory();
    ASSERT_GE(progress.size(), 2);
    EXPECT_EQ(progress[progress.size() - 2], 100);
    EXPECT_EQ(rig.link.variables().linkState, LinkState::Idle);
    EXPECT_TRUE(rig.driver.Connected());
    EXPECT_EQ(rig.view.openCaption(), QStringLiteral("Close"));
    for (LinkButton button : {LinkButton::Open, LinkButton::Read, LinkButton::SaveBin,
                              LinkButton::SaveHex, LinkButton::SaveCsv})
        EXPECT_TRUE(rig.view.isEnabled(button));
    EXPECT_FALSE(rig.view.isEnabled(LinkButton::Is2955));
    EXPECT_FALSE(rig.view.isEnabled(LinkButton::SearchGpib));

    // Each command shows as its line and an empty one, then the reply's echo.
    const QStringList log = rig.view.logLines().mid(logBefore);
    ASSERT_GE(log.size(), 3);
    EXPECT_EQ(log[0], QStringLiteral("PE61440"));
    EXPECT_EQ(log[1], QString());
    const QByteArray firstValue = QByteArray::number(static_cast<quint8>(rig.adapter.image()[0]));
    EXPECT_EQ(log[2], "@" + firstValue + "#" + QByteArray::number(firstValue.size() + 2));

    // A second click after a completed read does nothing.
    const qsizetype writes = rig.channel.writes().size();
    rig.click(LinkButton::Read);
    EXPECT_EQ(rig.channel.writes().size(), writes);
}

TEST(Read, progressFollowsTheIndexOfEachStoredValue) {
    LinkRig rig;
    bringToInstrumentReady(rig);
    ASSERT_TRUE(rig.readWholeEeprom());
    const QList<int>& progress = rig.view.progressHistory();
    // The 0 of the start, one per value, the 0 of the end.
    ASSERT_EQ(progress.size(), image::kImageSize + 2);
    for (const auto& [index, percent] :
         {std::pair{0, 0}, {20, 0}, {21, 1}, {1023, 49}, {2046, 99}, {2047, 100}})
        EXPECT_EQ(progress[index + 1], percent) << "index " << index;
}

struct FaultCase {
    const char* name;
    sim::SimConfig config;
    bool repeatsAddresses;
};

sim::SimConfig withFault(void (*set)(sim::SimConfig&)) {
    sim::SimConfig config;
    set(config);
    return config;
}

class FaultyInstrument : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FaultyInstrument, stillGivesTheExactImageBecauseAnAddressIsAskedUntilItHasAValue) {
    const FaultCase& c = GetParam();
    LinkRig rig(c.config);
    bringToInstrumentReady(rig);
    ASSERT_TRUE(rig.readWholeEeprom());
    EXPECT_EQ(rig.link.document().values(), expectedImage(rig.adapter.image()));
    const qsizetype commands = peWrites(rig.channel).size();
    if (c.repeatsAddresses)
        EXPECT_GT(commands, image::kImageSize);
    else
        EXPECT_EQ(commands, image::kImageSize);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FaultyInstrument,
    ::testing::Values(
        FaultCase{"droppedReplies", withFault([](sim::SimConfig& c) { c.dropEvery = 7; }), true},
        FaultCase{"nonNumericReplies", withFault([](sim::SimConfig& c) { c.garbageEvery = 5; }),
                  true},
        // 300 ms late, where the others come at once: past the bound learnt
        // from them, so given up and asked again.
        FaultCase{"lateReplies", withFault([](sim::SimConfig& c) { c.lateEvery = 11; }), true},
        FaultCase{"repliesLaterThanMayBe", withFault([](sim::SimConfig& c) {
                      c.lateEvery = 11;
                      c.lateDelay = milliseconds(1500);
                  }),
                  true},
        FaultCase{"repliesSplitOverTwoBlocks",
                  withFault([](sim::SimConfig& c) { c.splitAnswers = true; }), false},
        FaultCase{"slowAdapter",
                  withFault([](sim::SimConfig& c) { c.latency = milliseconds(150); }), false}),
    [](const ::testing::TestParamInfo<FaultCase>& test) { return test.param.name; });

// Replies injected into passes of a read whose instrument answers nothing else;
// the adapter answers its version when asked to catch up.
class ScriptedRead : public ::testing::Test {
protected:
    void SetUp() override {
        linktest::scriptedToInstrumentReady(rig);
        ASSERT_EQ(rig.link.variables().linkState, LinkState::InstrumentReady);
        linktest::answerEach(rig, "++ver\r\n", 5, linktest::kAdapterAnswer);
    }

    // `bytes` arrive `offset` ms into pass `pass` (from 0) of the read about
    // to start, whenever that pass comes.
    void replyInPass(int pass, qint64 offset, const QByteArray& bytes) {
        linktest::afterWrite(rig, "PE", pass, offset,
                             [this, bytes] { rig.channel.injectAt(rig.scheduler.now(), bytes); });
    }
    // The window closes during pass `pass`; the read stops after it.
    void closeDuringPass(int pass) {
        linktest::afterWrite(rig, "PE", pass, 100, [this] { rig.link.requestClose(); });
    }
    qint32 entry(int index) const {
        return rig.link.document().values()[static_cast<std::size_t>(index)];
    }

    LinkRig rig{scriptedAdapter()};
};

struct ReplyCase {
    const char* name;
    QList<std::tuple<int, qint64, QByteArray>> replies; // pass, offset, bytes
    QList<qint32> entries;                              // the first entries afterwards
    qint32 readAddress;                                 // when the read stopped after pass 3
};

class ReplyShapes : public ScriptedRead, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(ReplyShapes, storeEachCompleteReplyAtTheAddressCurrentWhenItArrives) {
    const ReplyCase& c = GetParam();
    for (const auto& [pass, offset, bytes] : c.replies)
        replyInPass(pass, offset, bytes);
    closeDuringPass(3);
    rig.click(LinkButton::Read);
    for (int i = 0; i < c.entries.size(); ++i)
        EXPECT_EQ(entry(i), c.entries[i]) << "entry " << i;
    EXPECT_EQ(rig.link.variables().readAddress, c.readAddress);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, ReplyShapes,
    ::testing::Values(
        ReplyCase{"oneValuePerPass",
                  {{0, 60, "5\r\n"}, {1, 60, "6\r\n"}, {2, 60, "7\r\n"}, {3, 60, "8\r\n"}},
                  {5, 6, 7, 8, 999},
                  61444},
        ReplyCase{
            "noReplyRepeatsTheAddress", {{0, 60, "5\r\n"}, {2, 60, "6\r\n"}}, {5, 6, 999}, 61442},
        ReplyCase{"nonNumericReplyRepeatsTheAddress",
                  {{0, 60, "ERR\r\n"}, {1, 60, "6\r\n"}},
                  {6, 999},
                  61441},
        ReplyCase{"twoValuesInOnePassKeepTheLaterAndMoveOnByOne",
                  {{0, 60, "5\r\n"}, {0, 160, "9\r\n"}, {1, 60, "6\r\n"}},
                  {9, 6, 999},
                  61442},
        ReplyCase{"valuesOutsideAByteAreStoredInFull",
                  {{0, 60, "1234\r\n"}, {1, 60, "-1\r\n"}, {2, 60, "$FF\r\n"}},
                  {1234, -1, 255, 999},
                  61443},
        // A reply cut by a poll is joined again, never stored in pieces.
        ReplyCase{"aReplySplitOverTwoBlocksIsStoredWhole",
                  {{0, 60, "1"}, {0, 130, "2\r\n"}},
                  {12, 999},
                  61441},
        // Two replies in one block are two values, the later one kept.
        ReplyCase{"twoLinesInOneBlockAreTwoValues", {{0, 60, "12\r\n34\r\n"}}, {34, 999}, 61441},
        // Noise: a line too long to be a value is dropped whole, also when its
        // end comes in a later block.
        ReplyCase{"aLongUnfinishedNoiseLineIsDroppedToItsEnd",
                  {{0, 60, QByteArray(70, '#')}, {0, 110, "5\r\n"}, {1, 60, "7\r\n"}},
                  {7, 999},
                  61441},
        ReplyCase{"aLongLineIsNoValueEvenIfItsStartIsANumber",
                  {{0, 60, QByteArray("1\0", 2) + QByteArray(70, 'x') + "\r\n"}, {1, 60, "7\r\n"}},
                  {7, 999},
                  61441},
        // A NUL ends the reply's text and NULs may pad it; any other control
        // character spoils it, and so does text after a NUL: that is noise.
        ReplyCase{"aNulEndsTheReplyAndAnotherControlCharacterSpoilsIt",
                  {{0, 60, QByteArray("12\0\0\r\n", 6)}, {1, 60, "1\x1b\r\n"}, {2, 60, "7\r\n"}},
                  {12, 7, 999},
                  61442},
        ReplyCase{"textAfterANulIsNoise",
                  {{0, 60, QByteArray("12\0zz\r\n", 7)}, {1, 60, "7\r\n"}},
                  {7, 999},
                  61441},
        ReplyCase{
            "lineBreaksOnlyAreNoValue", {{0, 60, "\r\n"}, {1, 60, "3\r\n"}}, {3, 999}, 61441}),
    [](const ::testing::TestParamInfo<ReplyCase>& test) { return test.param.name; });

TEST(Read, aCompletedReadSaysInTheLogWhichValuesAreNoBytes) {
    sim::SimConfig config;
    config.image = QByteArray(image::kImageSize, '\x05');
    LinkRig rig(config);
    bringToInstrumentReady(rig);
    // Two values the instrument cannot hold, slipped into the line.
    rig.channel.injectAt(rig.scheduler.now() + 300 + 3 * kPass + 120, "300\r\n");
    rig.channel.injectAt(rig.scheduler.now() + 300 + 9 * kPass + 120, "-1\r\n");
    ASSERT_TRUE(rig.readWholeEeprom());
    EXPECT_EQ(rig.link.document().values()[3], 300);
    EXPECT_EQ(rig.link.document().values()[9], -1);
    const QStringList& log = rig.view.logLines();
    const qsizetype note = log.indexOf(
        QStringLiteral("2 of the values are no bytes (0 to 255), at F003, F009: Save CSV keeps "
                       "them whole, Save BIN and Save HEX their low bytes."));
    ASSERT_GE(note, 0);
    // After the last address, before the end message.
    EXPECT_GT(note, log.lastIndexOf(QStringLiteral("PE63487")));
}

TEST_F(ScriptedRead, aPassHeldPast3000msEndsTheReadSilentlyWithTheRestLeftAt999) {
    replyInPass(0, 60, "5\r\n");
    replyInPass(1, 60, "6\r\n");
    // Something dispatched during pass 2 holds the thread for 3 s.
    rig.scheduler.at(rig.scheduler.now() + 2 * kPass + 100, [this] {
        for (int i = 0; i < 3000; ++i)
            rig.scheduler.sleepOneMillisecond();
    });
    rig.click(LinkButton::Read);

    EXPECT_EQ(entry(0), 5);
    EXPECT_EQ(entry(1), 6);
    for (int i = 2; i < image::kImageSize; ++i)
        ASSERT_EQ(entry(i), image::kMissingValue) << "entry " << i;
    EXPECT_TRUE(rig.view.boxes().isEmpty());
    EXPECT_EQ(rig.link.variables().linkState, LinkState::ReadingEeprom);
    for (LinkButton button :
         {LinkButton::Open, LinkButton::Read, LinkButton::Is2955, LinkButton::SearchGpib,
          LinkButton::SaveBin, LinkButton::SaveHex, LinkButton::SaveCsv})
        EXPECT_FALSE(rig.view.isEnabled(button));
    EXPECT_EQ(rig.view.progress(), 0);

    // A refresh that finds the adapter enables Open; closing ends the read state.
    rig.refreshFindsArduino();
    rig.click(LinkButton::Open);
    EXPECT_EQ(rig.link.variables().linkState, LinkState::Idle);
    EXPECT_FALSE(rig.driver.Connected());
}

TEST_F(ScriptedRead, aValueLeftFromAnEndedReadDoesNotMoveTheNextReadPastItsFirstAddress) {
    rig.scheduler.at(rig.scheduler.now() + 200, [this] {
        for (int i = 0; i < 3000; ++i)
            rig.scheduler.sleepOneMillisecond();
    });
    rig.click(LinkButton::Read);
    ASSERT_EQ(rig.link.variables().linkState, LinkState::ReadingEeprom);
    // A value after the last pass is still stored.
    rig.channel.injectAt(rig.scheduler.now() + 10, "42\r\n");
    rig.scheduler.runFor(100);
    ASSERT_EQ(entry(0), 42);
    ASSERT_TRUE(rig.link.variables().valueReceived);

    rig.refreshFindsArduino();
    rig.click(LinkButton::Open); // Close
    linktest::scriptedToInstrumentReady(rig);
    ASSERT_EQ(rig.link.variables().linkState, LinkState::InstrumentReady);
    const qsizetype before = peWrites(rig.channel).size();
    // The first pass gets nothing; the adapter then shows it has caught up,
    // and the second pass asks the same address again.
    rig.channel.injectAt(rig.scheduler.now() + 1150, linktest::kAdapterAnswer);
    rig.scheduler.at(rig.scheduler.now() + 1400, [this] { rig.link.requestClose(); });
    rig.click(LinkButton::Read);
    const QList<QByteArray> commands = peWrites(rig.channel).mid(before);
    ASSERT_EQ(commands.size(), 2);
    EXPECT_EQ(commands[0], peCommand(61440));
    EXPECT_EQ(commands[1], peCommand(61440));
    EXPECT_EQ(entry(0), image::kMissingValue);
}

TEST(Read, closingTheWindowDuringAReadStopsAtTheNextPassAndClosesThePort) {
    LinkRig rig;
    bringToInstrumentReady(rig);
    const qint64 started = rig.scheduler.now();
    rig.scheduler.at(started + 10'000, [&] { rig.link.requestClose(); });
    rig.click(LinkButton::Read);

    EXPECT_FALSE(rig.link.busy());
    EXPECT_LE(rig.scheduler.now(), started + 10'000 + kPass);
    EXPECT_FALSE(rig.driver.Connected());
    EXPECT_TRUE(rig.view.boxes().isEmpty());
    const qsizetype passes = peWrites(rig.channel).size();
    EXPECT_EQ(passes, 10'000 / kPass + 1);
    // What was read so far is right; nothing after it was invented.
    const image::EepromImage expected = expectedImage(rig.adapter.image());
    for (int i = 0; i < image::kImageSize; ++i) {
        const qint32 want =
            i < passes ? expected[static_cast<std::size_t>(i)] : image::kMissingValue;
        ASSERT_EQ(rig.link.document().values()[static_cast<std::size_t>(i)], want) << "entry " << i;
    }
}

TEST(Read, aReadAcrossTheWrapOfTheTickCountCompletes) {
    // The tick count wraps about 100 s into the read.
    LinkRig rig({}, 0xFFFFFFFFu - 110'000);
    bringToInstrumentReady(rig);
    ASSERT_TRUE(rig.readWholeEeprom());
    EXPECT_EQ(rig.link.document().values(), expectedImage(rig.adapter.image()));
    EXPECT_EQ(rig.view.boxTexts(Kind::Information),
              QStringList{QStringLiteral("EEPROM readed...")});
}

TEST(Read, aValueArrivingAfterTheLastAddressIsDropped) {
    LinkRig rig;
    bringToInstrumentReady(rig);
    rig.view.setModalDuration(1000);
    const qint64 started = rig.scheduler.now();
    // The end message opens when the last pass ends, 2048 passes on.
    rig.channel.injectAt(started + 2048 * kPass + 100, "42\r\n");
    rig.click(LinkButton::Read);
    ASSERT_EQ(rig.link.variables().linkState, LinkState::Idle);

    EXPECT_EQ(rig.link.document().values(), expectedImage(rig.adapter.image()));
    const QList<int>& progress = rig.view.progressHistory();
    EXPECT_EQ(progress.size(), image::kImageSize + 2);
    EXPECT_TRUE(rig.view.logLines().contains(QStringLiteral("@42#4")));
}

TEST(Read, anAdapterThatStopsAnsweringIsAskedToCatchUpUntilThePortIsClosed) {
    sim::SimConfig config;
    config.stopAfterReads = 100;
    LinkRig rig(config);
    bringToInstrumentReady(rig);
    const qint64 started = rig.scheduler.now();
    // A minute later the user refreshes the port list and closes the port.
    rig.scheduler.at(started + 60'000, [&] {
        rig.refreshFindsArduino();
        rig.click(LinkButton::Open);
    });
    rig.click(LinkButton::Read);

    EXPECT_EQ(rig.link.variables().linkState, LinkState::Idle);
    EXPECT_FALSE(rig.driver.Connected());
    EXPECT_EQ(rig.link.variables().readAddress, 61540);
    // The address is not asked again before the adapter has answered.
    const QList<QByteArray> commands = peWrites(rig.channel);
    EXPECT_EQ(commands.size(), 101);
    EXPECT_EQ(commands.last(), peCommand(61540));
    // It was asked to catch up about once a second for the rest of the
    // minute: 100 passes of 252 ms, one pass that waited out the reply's
    // bound, then some 34 s of asking.
    const qsizetype catchUps = writesOf(rig.channel, "++ver\r\n").size();
    EXPECT_GE(catchUps, 32);
    EXPECT_LE(catchUps, 35);
    EXPECT_TRUE(rig.view.boxes().isEmpty());
    EXPECT_EQ(rig.link.document().values()[100], image::kMissingValue);
}

} // namespace
