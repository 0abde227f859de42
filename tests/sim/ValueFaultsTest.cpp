// Benches that answer with the wrong EEPROM value: replies that lag behind the
// addresses asked, values inverted when asked again soon, flaky cells, on the
// counting image. The original firmware answers 5 ms after "++read"; the stock
// firmware with "++auto 1" answers the command and the "++read " after it 2 ms
// later each, two reads a pass.

#include "CountingImage.h"
#include "SimulatorExchange.h"

#include <algorithm>
#include <set>

using namespace std::chrono_literals;

namespace {

using Configure = std::function<void(sim::SimConfig&)>;

// Common base of the fault configurations. In the counting image the byte at 0xF000 + n is n, so a
// reply shows which address it came from. `more` runs last and can override both the firmware and
// the image.
Configure with(Configure more, sim::AdapterFirmware firmware = sim::AdapterFirmware::Original) {
    return [more, firmware](sim::SimConfig& c) {
        c.adapterFirmware = firmware;
        c.image = countingImage();
        more(c);
    };
}

// A lag holds how many addresses behind the reply is, then the address ranges and the read ranges
// in which it acts. Ranges include both ends, and an empty list sets no limit: {1, {}, {}} lags
// wherever there is an earlier address.
Configure lagged(sim::ReplyLag lag,
                 sim::AdapterFirmware firmware = sim::AdapterFirmware::Original) {
    return with([lag](sim::SimConfig& c) { c.lag = lag; }, firmware);
}

// The instrument addressed, every command followed by a read, and the passes
// from 100 ms on.
std::vector<Step> autoReadPasses(const std::vector<int>& offsets) {
    // The passes start at 100 so that the commands sent at 0 have been carried out before the
    // first address is asked.
    std::vector<Step> steps = pacedReads(offsets, 100);
    // Goes in front to keep the steps in order of time.
    steps.insert(steps.begin(), send(0, "++addr 6\r\n++auto 1\r\n"));
    return steps;
}

// Asks and reads in a single step, so the distance between two `atMs` is the distance between the
// reads, which the flip cases depend on. Offset 2 gives "PE61442", since 0xF000 is 61440.
Step readOf(qint64 atMs, int offset) {
    return send(atMs, "PE" + QByteArray::number(0xF000 + offset) + "\r\n++read\r\n");
}

// A lag looks back over the different addresses asked, not over the reads. Asking 1, 2, 2, 3 one
// behind gives 1, 1, 1, 2: the second 2 does not push 1 out of its place. With too few earlier
// addresses the own byte comes, so two behind on 5, 6, 7 gives 5, 6, 5. Read ranges count the
// reads from 1; the stock firmware reads twice a pass, so reads 3 and 4 are the whole second pass
// and both give 1.
INSTANTIATE_TEST_SUITE_P(
    Lag, SimulatorExchange,
    testing::Values(
        ExchangeCase{
            "aRangeOfAddressesLagsFromItsFirstToItsLastAddress",
            lagged({1, {{0xF002, 0xF004}}, {}}),
            pacedReads({1, 2, 3, 4, 5}),
            {{55, "1\r\n"}, {305, "1\r\n"}, {555, "2\r\n"}, {805, "3\r\n"}, {1055, "5\r\n"}}},
        ExchangeCase{
            "aRangeOfReadsLagsFromItsFirstToItsLastRead",
            lagged({1, {}, {{3, 4}}}),
            pacedReads({1, 2, 3, 4, 5}),
            {{55, "1\r\n"}, {305, "2\r\n"}, {555, "2\r\n"}, {805, "3\r\n"}, {1055, "5\r\n"}}},
        ExchangeCase{
            "everyRangeOfAListLags",
            lagged({1, {}, {{2, 2}, {4, 4}}}),
            pacedReads({1, 2, 3, 4, 5}),
            {{55, "1\r\n"}, {305, "1\r\n"}, {555, "3\r\n"}, {805, "3\r\n"}, {1055, "5\r\n"}}},
        ExchangeCase{
            "withBothRangesAReadMustBeInBoth",
            lagged({1, {{0xF002, 0xF004}}, {{3, 5}}}),
            pacedReads({1, 2, 3, 4, 5}),
            {{55, "1\r\n"}, {305, "2\r\n"}, {555, "2\r\n"}, {805, "3\r\n"}, {1055, "5\r\n"}}},
        ExchangeCase{"theAddressesLagInEveryPass",
                     lagged({1, {{0xF002, 0xF002}}, {}}),
                     pacedReads({1, 2, 3, 1, 2, 3}),
                     {{55, "1\r\n"},
                      {305, "1\r\n"},
                      {555, "3\r\n"},
                      {805, "1\r\n"},
                      {1055, "1\r\n"},
                      {1305, "3\r\n"}}},
        ExchangeCase{
            "twoBehind",
            lagged({2, {{0xF002, 0xF003}}, {}}),
            pacedReads({0, 1, 2, 3, 4}),
            {{55, "0\r\n"}, {305, "1\r\n"}, {555, "0\r\n"}, {805, "1\r\n"}, {1055, "4\r\n"}}},
        ExchangeCase{"withFewerEarlierAddressesThanTheLagTheOwnByteComes",
                     lagged({2, {}, {}}),
                     pacedReads({5, 6, 7}),
                     {{55, "5\r\n"}, {305, "6\r\n"}, {555, "5\r\n"}}},
        ExchangeCase{"anAddressAskedAgainCountsOnce",
                     lagged({1, {}, {}}),
                     pacedReads({1, 2, 2, 3}),
                     {{55, "1\r\n"}, {305, "1\r\n"}, {555, "1\r\n"}, {805, "2\r\n"}}},
        ExchangeCase{"aGarbledReadIsNotAnEarlierAddress",
                     with([](sim::SimConfig& c) {
                         c.lag = sim::ReplyLag{1, {}, {}};
                         // The second read is garbled and answers ERR. It also stays out of the
                         // history the lag looks back on: one behind 3 is then 1 and not 2.
                         c.garbageEvery = 2;
                     }),
                     pacedReads({1, 2, 3}),
                     {{55, "1\r\n"}, {305, "ERR\r\n"}, {555, "1\r\n"}}},
        ExchangeCase{"aLagReplacesTheShiftWhereItActs",
                     with([](sim::SimConfig& c) {
                         c.shiftReplies = true;
                         // Acts at 3 alone, which gives 1 where the shift by one would give 2. The
                         // shift still acts on the others, so 2 gives 1 and 4 gives 3.
                         c.lag = sim::ReplyLag{2, {{0xF003, 0xF003}}, {}};
                     }),
                     pacedReads({1, 2, 3, 4}),
                     {{55, "1\r\n"}, {305, "1\r\n"}, {555, "1\r\n"}, {805, "3\r\n"}}},
        ExchangeCase{"stockFirmwareLagsBothReadsOfAPass",
                     lagged({1, {}, {{3, 4}}}, sim::AdapterFirmware::Stock053),
                     autoReadPasses({1, 2, 3}),
                     {{102, "1\r\n"},
                      {152, "1\r\n"},
                      {352, "1\r\n"},
                      {402, "1\r\n"},
                      {602, "3\r\n"},
                      {652, "3\r\n"}}},
        ExchangeCase{"olderStockFirmwareTwoBehind",
                     lagged({2, {{0xF003, 0xF003}}, {}}, sim::AdapterFirmware::Stock051),
                     autoReadPasses({1, 2, 3}),
                     {{102, "1\r\n"},
                      {152, "1\r\n"},
                      {352, "2\r\n"},
                      {402, "2\r\n"},
                      {602, "1\r\n"},
                      {652, "1\r\n"}}}),
    exchangeName);

// An address read again less than 100 ms after its last read answers with its byte inverted, so n
// comes back as 255 - n.
Configure flipping(sim::AdapterFirmware firmware = sim::AdapterFirmware::Original) {
    return with([](sim::SimConfig& c) { c.flipWithin = 100ms; }, firmware);
}

// The limit itself is outside: the read at 99 follows the one at 0 by 99 ms and gives 253, while
// the read at 304 follows the one at 204 by exactly 100 ms and gives 2. Reads of another address
// in between do not matter: 1, read at 0 and 80, is inverted although 2 was read at 40. The two
// reads of a stock pass are 50 ms apart, so the second is inverted.
INSTANTIATE_TEST_SUITE_P(
    Flip, SimulatorExchange,
    testing::Values(ExchangeCase{"anAddressReadAgainWithinTheTimeIsInvertedAndNotAtIt",
                                 flipping(),
                                 {readOf(0, 2), readOf(99, 2), readOf(204, 2), readOf(304, 2)},
                                 {{5, "2\r\n"}, {104, "253\r\n"}, {209, "2\r\n"}, {309, "2\r\n"}}},
                    ExchangeCase{"eachAddressHasItsOwnLastRead",
                                 flipping(),
                                 {readOf(0, 1), readOf(40, 2), readOf(80, 1), readOf(200, 2)},
                                 {{5, "1\r\n"}, {45, "2\r\n"}, {85, "254\r\n"}, {205, "2\r\n"}}},
                    ExchangeCase{
                        "stockFirmwareInvertsTheSecondReadOfAPass",
                        flipping(sim::AdapterFirmware::Stock053),
                        autoReadPasses({1, 2}),
                        {{102, "1\r\n"}, {152, "254\r\n"}, {352, "2\r\n"}, {402, "253\r\n"}}}),
    exchangeName);

// Every second reply comes 100 ms late; `overtaken` decides whether the replies after it wait for
// it or pass it.
Configure late(bool overtaken) {
    return with([overtaken](sim::SimConfig& c) {
        c.lateEvery = 2;
        c.lateDelay = 100ms;
        c.lateOvertaken = overtaken;
    });
}

// The read of 2 at 20 would answer at 25 and is put off to 125. The reply of 3 is due at 45: in
// the first case it waits and both come at 125 in the order asked, in the second it comes at 45,
// ahead of the 2.
INSTANTIATE_TEST_SUITE_P(Late, SimulatorExchange,
                         testing::Values(ExchangeCase{"aLateReplyHoldsBackTheRepliesAfterIt",
                                                      late(false),
                                                      {readOf(0, 1), readOf(20, 2), readOf(40, 3)},
                                                      {{5, "1\r\n"}, {125, "2\r\n3\r\n"}}},
                                         ExchangeCase{
                                             "laterRepliesOvertakeALateOneWhenItIsKeptApart",
                                             late(true),
                                             {readOf(0, 1), readOf(20, 2), readOf(40, 3)},
                                             {{5, "1\r\n"}, {45, "3\r\n"}, {125, "2\r\n"}}}),
                         exchangeName);

// Each cell is an address and the number of its first reads that go wrong; std::nullopt as the
// number means that it never settles.
Configure flaky(std::vector<sim::FlakyCell> cells,
                sim::AdapterFirmware firmware = sim::AdapterFirmware::Original) {
    return with([cells](sim::SimConfig& c) { c.flakyCells = cells; }, firmware);
}

// In these cases the k-th wrong reply is the true byte plus k, modulo 256: 2 gives 3, 4, 5 before
// it settles, and 255 gives 0 and 1. Reads are counted and not passes, so with the stock firmware
// three wrong reads end in the middle of the second pass: 2 and 3, then 4 and 1.
INSTANTIATE_TEST_SUITE_P(
    Flaky, SimulatorExchange,
    testing::Values(
        ExchangeCase{
            "theFirstReadsOfAFlakyCellAreNewWrongValuesThenTheTrueByte",
            flaky({{0xF002, 3}}),
            pacedReads({2, 2, 2, 2, 1}),
            {{55, "3\r\n"}, {305, "4\r\n"}, {555, "5\r\n"}, {805, "2\r\n"}, {1055, "1\r\n"}}},
        ExchangeCase{"anAlwaysFlakyCellIsNeverRight",
                     flaky({{0xF002, std::nullopt}}),
                     pacedReads({2, 2, 2, 2}),
                     {{55, "3\r\n"}, {305, "4\r\n"}, {555, "5\r\n"}, {805, "6\r\n"}}},
        ExchangeCase{"wrongValuesWrapAroundTheLargestByte",
                     flaky({{0xF0FF, 2}}),
                     pacedReads({255, 255, 255}),
                     {{55, "0\r\n"}, {305, "1\r\n"}, {555, "255\r\n"}}},
        ExchangeCase{"aFlakyCellWinsOverTheLag",
                     with([](sim::SimConfig& c) {
                         c.lag = sim::ReplyLag{1, {}, {}};
                         // One wrong read, so both faults show in turn: the first read of 2 gives
                         // the flaky 3, the second the lagged 1.
                         c.flakyCells = {{0xF002, 1}};
                     }),
                     pacedReads({1, 2, 2}),
                     {{55, "1\r\n"}, {305, "3\r\n"}, {555, "1\r\n"}}},
        ExchangeCase{"stockFirmwareCountsBothReadsOfAPass",
                     flaky({{0xF001, 3}}, sim::AdapterFirmware::Stock053),
                     autoReadPasses({1, 1}),
                     {{102, "2\r\n"}, {152, "3\r\n"}, {352, "4\r\n"}, {402, "1\r\n"}}}),
    exchangeName);

// Reads the always flaky cell 0xF010, which holds 16, `count` times.
std::vector<QByteArray> readsOfAFlakyCell(int count) {
    sim::SimConfig config;
    config.image = countingImage();
    config.flakyCells = {{0xF010, std::nullopt}};
    sim::Ar488Simulator simulator(config);
    std::vector<QByteArray> values;
    for (int i = 0; i < count; ++i) {
        // 61456 is 0xF010. Requests are 1 ms apart and each reply is due 5 ms after its request,
        // so what is due at i + 5 is the one reply to request i.
        simulator.receive("PE61456\r\n++read\r\n", i);
        values.push_back(simulator.takeDue(i + 5));
    }
    return values;
}

// A byte has 256 values and one of them is the true one, so 255 is the largest number of wrong
// reads that can go without a repeat.
TEST(FlakyCell, givesNoValueTwiceIn255Reads) {
    const std::vector<QByteArray> values = readsOfAFlakyCell(255);
    EXPECT_EQ(std::set<QByteArray>(values.begin(), values.end()).size(), 255u);
}

// Simply adding the number of the read to the true byte would come round to 16 at the 256th read.
// A thousand reads are enough for almost four such rounds, so the true byte has to be stepped over
// each time.
TEST(FlakyCell, neverGivesItsTrueByteHoweverOftenRead) {
    const std::vector<QByteArray> values = readsOfAFlakyCell(1000);
    EXPECT_EQ(std::count(values.begin(), values.end(), "16\r\n"), 0);
}

// The counters rise as requests are received; no reply is taken out here.
TEST(SimulatorCounters, countLaggedFlippedAndFlakyReads) {
    sim::SimConfig config;
    config.lag = sim::ReplyLag{1, {{0xF001, 0xF001}}, {}};
    config.flipWithin = 100ms;
    config.flakyCells = {{0xF002, 2}};
    sim::Ar488Simulator simulator(config);
    // All six requests arrive at 0, so each repeat of an address falls within the 100 ms of the
    // flip. 61440 comes first to give the reads of F001 an earlier address to lag behind to.
    for (const char* address : {"61440", "61441", "61441", "61442", "61442", "61442"})
        simulator.receive(QByteArray("PE") + address + "\r\n++read\r\n", 0);
    const sim::SimCounters& counters = simulator.counters();
    EXPECT_EQ(counters.eepromReads, 6);
    EXPECT_EQ(counters.repliesLagged, 2);  // both reads of F001
    // The counts overlap: the second read of F001 is both lagged and flipped, the second read of
    // F002 both flipped and flaky.
    EXPECT_EQ(counters.repliesFlipped, 3); // the second reads of F001 and F002, the third of F002
    EXPECT_EQ(counters.flakyReads, 2);     // the first two reads of F002
}

} // namespace
