/*
 * Checks the simulated adapter as a plain object, with no process or terminal, by passing it
 * commands together with the time in milliseconds. Table cases list what is sent, or when the port
 * opens and closes, and then the output expected at exact times; the SimulatorExchange tests play
 * them. Further down, tests call Ar488Simulator directly: receive() takes bytes, nextDueMs() tells
 * when output is due, and takeDue() collects it. Because the caller supplies the time, nothing has
 * to wait, and delays can be compared to the millisecond.
 */
#include "SimulatorExchange.h"

using namespace std::chrono_literals;

namespace {

// Restated here rather than taken from the simulator, so a change there shows.
const QByteArray kVersionAnswer = "AR488 GPIB controller, ver. 0.53.04, 13/04/2025\r\n";
// The 0.51 personality gives this for ++ver real even when the configuration replaces its ++ver
// line.
const QByteArray kVersion051 = "AR488 GPIB controller, ver. 0.51.09, 20/06/2022\r\n";
const QByteArray kVersionPrologix = "Prologix GPIB-USB Controller version 6.107\r\n";

// With the default latency an answer falls due 5 ms after the chunk that completes the command: a
// read sent at 40 comes at 45. "++v" at 0, "er" at 10 and the \r at 30 give an answer at 35. The
// expected bytes show the image used: 171 at 61440, 0 at 61441, 255 at 61442 and 7 at 63487. The
// addresses 61439 and 63488 lie one outside the EEPROM and leave nothing to read. In the closing
// case the answer due at 5 is lost at 2, and "++fn" does not join the "dl" sent after reopening.
INSTANTIATE_TEST_SUITE_P(
    Protocol, SimulatorExchange,
    testing::Values(
        ExchangeCase{"versionQueryIsAnsweredAfterTheLatency",
                     noChange,
                     {send(0, "\r++ver\r\n")},
                     {{5, kVersionAnswer}}},
        ExchangeCase{"configurationCommandsAreAcceptedSilently",
                     noChange,
                     {send(0, "++eor 2\r\n"), send(30, "++auto 1\r\n"), send(60, "++addr 6\r\n")},
                     {}},
        ExchangeCase{"searchIsAnsweredWithTheConfiguredAddress",
                     [](sim::SimConfig& c) { c.gpibAddress = 17; },
                     {send(0, "++fndl\r\n")},
                     {{5, "17\r\n"}}},
        ExchangeCase{"versionOfTheInstrumentComesOnTheNextRead",
                     noChange,
                     {send(0, "++read\r\n"), send(20, "VN\r\n"), send(40, "++read\r\n")},
                     {{45, "213\r\n"}}},
        ExchangeCase{"eepromByteComesOnAReadWithATrailingBlank",
                     noChange,
                     {send(0, "PE61440\r\n"), send(50, "++read \r\n")},
                     {{55, "171\r\n"}}},
        ExchangeCase{"eepromBytesAreAnsweredInDecimal",
                     noChange,
                     {send(0, "PE61441\r\n++read\r\n"), send(100, "PE61442\r\n++read\r\n"),
                      send(200, "PE63487\r\n++read\r\n")},
                     {{5, "0\r\n"}, {105, "255\r\n"}, {205, "7\r\n"}}},
        ExchangeCase{"addressesOutsideTheEepromQueueNothing",
                     noChange,
                     {send(0, "PE61439\r\n++read\r\n"), send(100, "PE63488\r\n++read\r\n"),
                      send(200, "PE\r\n++read\r\n"), send(300, "PE6144x\r\n++read\r\n"),
                      send(400, "PE-61440\r\n++read\r\n")},
                     {}},
        ExchangeCase{"aReplyIsReadOnlyOnce",
                     noChange,
                     {send(0, "VN\r\n++read\r\n"), send(50, "++read\r\n")},
                     {{5, "213\r\n"}}},
        ExchangeCase{"aReplyIsReadOnceAndAtOnceWhateverTheInstrument",
                     [](sim::SimConfig& c) {
                         // Both settings are changed, yet the result is that of an untouched
                         // configuration: the reply is due at 5 and not after 100 ms, and the
                         // second read gets nothing. The default firmware thus takes no notice of
                         // them.
                         c.secondRead = sim::SecondRead::Repeat;
                         c.replyDelay = 100ms;
                     },
                     {send(0, "VN\r\n++read\r\n"), send(50, "++read\r\n")},
                     {{5, "213\r\n"}}},
        ExchangeCase{"withNoInstrumentTheSearchFailsAndNothingIsRead",
                     [](sim::SimConfig& c) { c.instrumentPresent = false; },
                     {send(0, "++fndl\r\n"), send(10, "VN\r\n++read\r\nPE61440\r\n++read\r\n")},
                     {{5, "Transmit failed!\r\n"}}},
        ExchangeCase{"aNewerCommandReplacesTheQueuedReply",
                     noChange,
                     {send(0, "VN\r\n"), send(10, "PE61440\r\n"), send(20, "++read\r\n")},
                     {{25, "171\r\n"}}},
        ExchangeCase{"aCommandSplitOverChunksIsAnsweredWhenComplete",
                     noChange,
                     {send(0, "++v"), send(10, "er"), send(30, "\r")},
                     {{35, kVersionAnswer}}},
        ExchangeCase{"lineFeedAloneEndsACommand", noChange, {send(0, "++fndl\n")}, {{5, "6\r\n"}}},
        ExchangeCase{"twoAnswersOfOneChunkFallDueTogether",
                     noChange,
                     {send(0, "++ver\r\n++fndl\r\n")},
                     {{5, kVersionAnswer + "6\r\n"}}},
        ExchangeCase{"unknownAndMisspelledCommandsAreIgnored",
                     noChange,
                     {send(0, "++foo\r\n++VER\r\n ++ver\r\nvn\r\n"),
                      send(10, "VN\r\n++read eoi\r\n++readx\r\n")},
                     {}},
        ExchangeCase{"anOverlongLineIsThrownAwayWhole",
                     noChange,
                     {send(0, QByteArray(300, 'x') + "++fndl\r\n"), send(10, "++fndl\r\n")},
                     {{15, "6\r\n"}}},
        ExchangeCase{"latencyIsConfigurable",
                     [](sim::SimConfig& c) { c.latency = 40ms; },
                     {send(0, "++fndl\r\n")},
                     {{40, "6\r\n"}}},
        ExchangeCase{"closingThePortLosesPendingOutputAndHalfACommand",
                     noChange,
                     {send(0, "++ver\r\n"), closeAt(2), send(10, "++fn"), closeAt(11), openAt(12),
                      send(13, "dl\r\n")},
                     {}}),
    exchangeName);

// fourReads() is answered at 55, 305, 555 and 805 when nothing interferes. Lateness adds 300 ms by
// default, so the second answer moves from 305 to 605; the third, due at 555, waits behind it and
// both come at 605. A split cuts after half the bytes, rounded down: "171\r\n" has five, so "17"
// comes first and the rest 80 ms later. A reset of 1500 ms swallows what arrives at 1499 but not
// at 1500, so its end no longer belongs to it.
INSTANTIATE_TEST_SUITE_P(
    Faults, SimulatorExchange,
    testing::Values(
        ExchangeCase{"silentAdapterAnswersNothing",
                     [](sim::SimConfig& c) { c.silent = true; },
                     {send(0, "\r++ver\r\n++fndl\r\nVN\r\n++read\r\nPE61440\r\n++read\r\n")},
                     {}},
        ExchangeCase{
            "splitAnswersComeInTwoPartsTheGapApart",
            [](sim::SimConfig& c) { c.splitAnswers = true; },
            {send(0, "\r++ver\r\n"), send(200, "PE61440\r\n++read \r\n"), send(400, "++fndl\r\n")},
            {{5, "AR488 GPIB controller, v"},
             {85, "er. 0.53.04, 13/04/2025\r\n"},
             {205, "17"},
             {285, "1\r\n"},
             {405, "6"},
             {485, "\r\n"}}},
        ExchangeCase{"splitGapIsConfigurable",
                     [](sim::SimConfig& c) {
                         // The gap runs from the first part, not from the request: 5 + 120 = 125.
                         c.splitAnswers = true;
                         c.splitGap = 120ms;
                     },
                     {send(0, "VN\r\n++read\r\n")},
                     {{5, "21"}, {125, "3\r\n"}}},
        ExchangeCase{"searchCanFailToTransmit",
                     [](sim::SimConfig& c) { c.transmitFailed = true; },
                     {send(0, "++fndl\r\n")},
                     {{5, "Transmit failed!\r\n"}}},
        ExchangeCase{"everySecondReadDropped",
                     [](sim::SimConfig& c) { c.dropEvery = 2; },
                     fourReads(),
                     {{55, "171\r\n"}, {555, "255\r\n"}}},
        ExchangeCase{"everySecondReadNonNumeric",
                     [](sim::SimConfig& c) { c.garbageEvery = 2; },
                     fourReads(),
                     {{55, "171\r\n"}, {305, "ERR\r\n"}, {555, "255\r\n"}, {805, "ERR\r\n"}}},
        ExchangeCase{"everySecondReadLateAndNothingOvertakesIt",
                     [](sim::SimConfig& c) { c.lateEvery = 2; },
                     fourReads(),
                     {{55, "171\r\n"}, {605, "0\r\n255\r\n"}, {1105, "42\r\n"}}},
        ExchangeCase{"lateDelayIsConfigurable",
                     [](sim::SimConfig& c) {
                         // The delay comes on top of the latency, so the answer to a read at 0 is
                         // due at 5 + 1000 = 1005.
                         c.lateEvery = 1;
                         c.lateDelay = 1000ms;
                     },
                     {send(0, "PE61440\r\n++read\r\n")},
                     {{1005, "171\r\n"}}},
        ExchangeCase{"versionRepliesAreNotCountedAsEepromReads",
                     [](sim::SimConfig& c) { c.dropEvery = 1; },
                     {send(0, "VN\r\n++read\r\n"), send(100, "PE61440\r\n++read\r\n")},
                     {{5, "213\r\n"}}},
        ExchangeCase{"answersStopAfterTheGivenNumberOfReads",
                     [](sim::SimConfig& c) { c.stopAfterReads = 2; },
                     fourReads(),
                     {{55, "171\r\n"}, {305, "0\r\n"}}},
        ExchangeCase{"resetOnOpenSwallowsWhatComesBeforeItEnds",
                     [](sim::SimConfig& c) { c.resetOnOpen = 1500ms; },
                     {openAt(0), send(20, "\r++ver\r\n"), send(1499, "++fndl\r\n"),
                      send(1500, "\r++ver\r\n")},
                     {{1505, kVersionAnswer}}},
        ExchangeCase{"resetOnOpenLosesOutputQueuedBeforeTheOpen",
                     [](sim::SimConfig& c) { c.resetOnOpen = 1ms; },
                     {send(0, "++ver\r\n"), openAt(2)},
                     {}},
        ExchangeCase{
            "reopeningWithoutResetKeepsAnswering",
            noChange,
            {openAt(0), send(0, "++fndl\r\n"), closeAt(100), openAt(200), send(200, "++fndl\r\n")},
            {{5, "6\r\n"}, {205, "6\r\n"}}},
        ExchangeCase{"vanishedAdapterAnswersNothingMore",
                     [](sim::SimConfig& c) { c.vanishAfterReads = 1; },
                     {send(0, "PE61440\r\n++read\r\n"), send(100, "++ver\r\n")},
                     {{5, "171\r\n"}}}),
    exchangeName);

// Makes the configuration step of a table case. With no version line the firmware answers with its
// own text. The default for unknown commands is the enumerator of value zero, which the cases
// below show to be the silent one.
std::function<void(sim::SimConfig&)> personality(sim::AdapterFirmware firmware,
                                                 std::optional<QByteArray> versionLine = {},
                                                 sim::UnknownCommand unknown = {}) {
    // Captures by copy, because the function is called long after the parameters are gone. It sets
    // the three fields outright, whatever the configuration held in them.
    return [=](sim::SimConfig& c) {
        c.adapterFirmware = firmware;
        c.versionLine = versionLine;
        c.unknownCommand = unknown;
    };
}

// Both queries come in one chunk, which shows how the firmwares differ in timing. The original
// gives both answers together after its 5 ms latency. The stock ones answer at 1 and 2, one
// command after the other. The Prologix answers at 1, and if it is set to complain about unknown
// commands, the complaint comes at the same moment.
const std::vector<Step> kBothVersions = {send(0, "++ver\r\n++ver real\r\n")};

// Owners change an AR488's version text so that other tools take the adapter;
// "++ver real" still tells what it is. A Prologix does not know it.
INSTANTIATE_TEST_SUITE_P(
    RealVersion, SimulatorExchange,
    testing::Values(
        ExchangeCase{"originalAnswersItsOwn",
                     personality(sim::AdapterFirmware::Original),
                     kBothVersions,
                     {{5, kVersionAnswer + kVersionAnswer}}},
        ExchangeCase{"originalAnswersItsOwnWhateverTheVersionLine",
                     personality(sim::AdapterFirmware::Original, "AR488 x"),
                     kBothVersions,
                     {{5, "AR488 x\r\n" + kVersionAnswer}}},
        ExchangeCase{"stock053AnswersItsOwn",
                     personality(sim::AdapterFirmware::Stock053),
                     kBothVersions,
                     {{1, kVersionAnswer}, {2, kVersionAnswer}}},
        ExchangeCase{"stock053AnswersItsOwnWhateverTheVersionLine",
                     personality(sim::AdapterFirmware::Stock053, "AR488 x"),
                     kBothVersions,
                     {{1, "AR488 x\r\n"}, {2, kVersionAnswer}}},
        ExchangeCase{"stock051AnswersItsOwn",
                     personality(sim::AdapterFirmware::Stock051),
                     kBothVersions,
                     {{1, kVersion051}, {2, kVersion051}}},
        ExchangeCase{"stock051AnswersItsOwnWhateverTheVersionLine",
                     personality(sim::AdapterFirmware::Stock051, "AR488 x"),
                     kBothVersions,
                     {{1, "AR488 x\r\n"}, {2, kVersion051}}},
        ExchangeCase{"prologixIgnoresIt",
                     personality(sim::AdapterFirmware::Prologix),
                     kBothVersions,
                     {{1, kVersionPrologix}}},
        ExchangeCase{"prologixIgnoresItWhateverTheVersionLine",
                     personality(sim::AdapterFirmware::Prologix, "GPIB-USB Version 6.00"),
                     kBothVersions,
                     {{1, "GPIB-USB Version 6.00\r\n"}}},
        ExchangeCase{"prologixCanFindItUnrecognized",
                     personality(sim::AdapterFirmware::Prologix, std::nullopt,
                                 sim::UnknownCommand::Unrecognized),
                     kBothVersions,
                     {{1, kVersionPrologix + "Unrecognized command\r\n"}}},
        ExchangeCase{"prologixCanFindItUnrecognizedWhateverTheVersionLine",
                     personality(sim::AdapterFirmware::Prologix, "GPIB-USB Version 6.00",
                                 sim::UnknownCommand::Unrecognized),
                     kBothVersions,
                     {{1, "GPIB-USB Version 6.00\r\nUnrecognized command\r\n"}}}),
    exchangeName);

// Lets three faults with different periods overlap on ten reads to settle which one wins. At read
// 6 dropping and garbling both fall due, and just the drop is counted; read 10 is garbled and
// delayed, and counts for both.
TEST(SimulatorCounters, countEepromReadsAndEachFault) {
    sim::SimConfig config;
    config.dropEvery = 3;
    config.garbageEvery = 2;
    config.lateEvery = 5;
    sim::Ar488Simulator simulator(config);
    simulator.receive("\r++ver\r\nVN\r\n++read\r\n", 0);
    for (int i = 0; i < 10; ++i)
        simulator.receive("PE61440\r\n++read \r\n", 10 + i);
    // There is no queued reply left at this point. The command is counted, but it is no EEPROM
    // read, so eepromReads stays at 10.
    simulator.receive("++read\r\n", 100);

    const sim::SimCounters& counters = simulator.counters();
    // Three commands in the first chunk, two in each of the ten rounds and one at the end: 3 + 20
    // + 1 = 24. The empty lines made by the leading \r and by the \n after each \r do not count.
    EXPECT_EQ(counters.commands, 24);
    EXPECT_EQ(counters.eepromReads, 10);
    EXPECT_EQ(counters.repliesDropped, 3); // 3, 6, 9
    EXPECT_EQ(counters.repliesGarbled, 4); // 2, 4, 8, 10; 6 was dropped
    EXPECT_EQ(counters.repliesDelayed, 2); // 5, 10
    EXPECT_EQ(counters.bytesIgnored, 0);
}

TEST(SimulatorCounters, countTheBytesLostInTheReset) {
    sim::SimConfig config;
    config.resetOnOpen = 100ms;
    sim::Ar488Simulator simulator(config);
    simulator.portOpened(1000);
    simulator.receive("\r++ver\r\n", 1020);
    simulator.receive("++ver\r\n", 1100);
    // The reset lasts from 1000 to 1100. The chunk at 1020 falls into it and is lost whole, line
    // ends included: 1 + 5 + 2 = 8 bytes. The one at exactly 1100 is taken, which makes the single
    // command below.
    EXPECT_EQ(simulator.counters().bytesIgnored, 8);
    EXPECT_EQ(simulator.counters().commands, 1);
}

TEST(SimulatorAddress, remembersTheLastValidAddressAndForgetsItInAReset) {
    sim::SimConfig config;
    config.resetOnOpen = 10ms;
    sim::Ar488Simulator simulator(config);
    EXPECT_EQ(simulator.lastAddress(), std::nullopt);
    simulator.receive("++addr 9\r\n", 0);
    EXPECT_EQ(simulator.lastAddress(), 9);
    // A word that is no number and a missing number both leave the 9 in place. The next command
    // shows that a blank after the number does no harm.
    simulator.receive("++addr x\r\n++addr\r\n", 1);
    EXPECT_EQ(simulator.lastAddress(), 9);
    simulator.receive("++addr 12 \r\n", 2);
    EXPECT_EQ(simulator.lastAddress(), 12);
    // The address is gone as soon as the port opens, while the 10 ms of the reset are still
    // running.
    simulator.portOpened(3);
    EXPECT_EQ(simulator.lastAddress(), std::nullopt);
}

// A row of ++addr commands for one firmware and the address that must be left at the end. Valid
// and refused addresses are mixed, because the firmwares draw the line differently.
struct LastAddressCase {
    const char* name;
    sim::AdapterFirmware firmware;
    QByteArray commands;
    // Zero is a real address for the Prologix. It differs from having no address, which the
    // simulator reports as an empty optional.
    int lastValid = 0;
};

// GoogleTest finds this by the type's namespace, so it has to stay beside the struct. Without it a
// failing case would be printed as raw bytes.
void PrintTo(const LastAddressCase& addressCase, std::ostream* os) {
    *os << addressCase.name;
}

class SimulatorLastAddress : public testing::TestWithParam<LastAddressCase> {};

TEST_P(SimulatorLastAddress, isTheLastValidAddressAndIsForgottenInAReset) {
    sim::SimConfig config;
    config.adapterFirmware = GetParam().firmware;
    config.resetOnOpen = 10ms;
    sim::Ar488Simulator simulator(config);
    simulator.receive(GetParam().commands, 0);
    // No time passes between the commands and this check: the address is taken over in receive(),
    // not when some output falls due.
    EXPECT_EQ(simulator.lastAddress(), GetParam().lastValid);
    simulator.portOpened(100);
    EXPECT_EQ(simulator.lastAddress(), std::nullopt);
}

// Stock 0.53 refuses both 31 and 0, so the 9 stays. The Prologix takes the 0 and refuses the 31
// after it, so 0 stays.
INSTANTIATE_TEST_SUITE_P(
    Personalities, SimulatorLastAddress,
    testing::Values(LastAddressCase{"stock053", sim::AdapterFirmware::Stock053,
                                    "++addr 9\r\n++addr 31\r\n++addr 0\r\n", 9},
                    LastAddressCase{"prologixTakesZero", sim::AdapterFirmware::Prologix,
                                    "++addr 9\r\n++addr 0\r\n++addr 31\r\n", 0}),
    [](const testing::TestParamInfo<LastAddressCase>& test) { return test.param.name; });

TEST(SimulatorFlood, sendsTheConfiguredAmountOfNoiseAtOnce) {
    sim::SimConfig config;
    config.floodBytes = 100 * 1024;
    sim::Ar488Simulator simulator(config);
    simulator.flood(7);
    // A flood is due at the very time it is asked for, without the latency of an answer.
    EXPECT_EQ(simulator.nextDueMs(), 7);
    const QByteArray noise = simulator.takeDue(7);
    EXPECT_EQ(noise.size(), 100 * 1024);
    EXPECT_GT(noise.count('\0'), 0) << "noise should cover every byte value";
    // One call hands over the full 102400 bytes, leaving nothing scheduled for later.
    EXPECT_EQ(simulator.nextDueMs(), std::nullopt);
    EXPECT_EQ(simulator.counters().floods, 1);
}

TEST(SimulatorFlood, followsTheAnswerOfTheGivenRead) {
    sim::SimConfig config;
    config.image = testImage();
    config.floodBytes = 1000;
    config.floodAfterReads = 2;
    sim::Ar488Simulator simulator(config);
    simulator.receive("PE61440\r\n++read\r\n", 0);
    EXPECT_EQ(simulator.takeDue(1000), "171\r\n");
    simulator.receive("PE61441\r\n++read\r\n", 2000);
    // Answer and flood are due at the same time, 2000 + 5, and come out of one call with the
    // answer in front: "0\r\n" is 3 bytes, followed by the 1000 of noise.
    const QByteArray output = simulator.takeDue(2005);
    EXPECT_EQ(output.left(3), "0\r\n");
    EXPECT_EQ(output.size(), 3 + 1000);
    simulator.receive("PE61442\r\n++read\r\n", 3000);
    // The next read is answered plainly, so the flood follows the second read and does not stay
    // switched on.
    EXPECT_EQ(simulator.takeDue(3005), "255\r\n");
}

TEST(SimulatorFlood, isTheSameNoiseEveryRun) {
    // Two fresh simulators stand for two runs. Equal output shows that the noise depends neither
    // on the clock nor on a generator they share.
    sim::Ar488Simulator first, second;
    first.flood(0);
    second.flood(0);
    EXPECT_EQ(first.takeDue(0), second.takeDue(0));
}

TEST(SimulatorVanish, isReportedOnceTheGivenReadIsAnswered) {
    sim::SimConfig config;
    config.vanishAfterReads = 2;
    sim::Ar488Simulator simulator(config);
    simulator.receive("PE61440\r\n++read\r\n", 0);
    EXPECT_FALSE(simulator.vanished());
    EXPECT_FALSE(simulator.takeDue(5).isEmpty());
    simulator.receive("PE61441\r\n++read\r\n", 10);
    // True as soon as the read has been received, while its answer is still waiting. Whoever
    // closes the device on this sign has to send the pending output first, here due at 10 + 5 =
    // 15.
    EXPECT_TRUE(simulator.vanished());
    EXPECT_EQ(simulator.nextDueMs(), 15) << "the last answer still goes out";
}

TEST(SimulatorImage, aShortImageIsPaddedLikeErasedEeprom) {
    sim::SimConfig config;
    // The length is passed along so that the array holds exactly these two bytes. The remaining
    // 2046 cells must then read as 0xFF, which the last cell, 63487, confirms with 255.
    config.image = QByteArray("\x01\x02", 2);
    sim::Ar488Simulator simulator(config);
    ASSERT_EQ(simulator.image().size(), 2048);
    EXPECT_EQ(simulator.image().left(3), QByteArray("\x01\x02\xff", 3));
    simulator.receive("PE63487\r\n++read\r\n", 0);
    EXPECT_EQ(simulator.takeDue(5), "255\r\n");
}

TEST(SimulatorImage, defaultImageIsTheDefaultSeed) {
    // Pins the seed used when no image is configured. Changing that default would silently change
    // the bytes behind every simulator made without an image.
    EXPECT_EQ(sim::Ar488Simulator().image(), sim::generateImage(2955));
}

} // namespace
