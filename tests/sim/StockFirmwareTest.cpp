// The stock firmware personalities, exchange by exchange. The times follow
// from the serial line (a byte every 87 us at 115200 baud: a command is taken
// up when its CR has come) and the adapter's times measured on the stock
// firmware; output is due at the first whole millisecond at or after its time.

#include "SimulatorExchange.h"

using namespace std::chrono_literals;

namespace {

// Restated here rather than taken from the simulator, so a change there shows.
const QByteArray kVersion053 = "AR488 GPIB controller, ver. 0.53.04, 13/04/2025\r\n";
const QByteArray kVersion051 = "AR488 GPIB controller, ver. 0.51.09, 20/06/2022\r\n";
const QByteArray kUnrecognized = "Unrecognized command\r\n";

using Configure = std::function<void(sim::SimConfig&)>;

// Builds the configuration step of a case. The firmware is set first and `more` runs after it, so
// a case can override what is set here. Calling an empty std::function throws, so the default
// argument is tested for before the call. `more` is captured by value because the returned
// function outlives this call.
Configure stock(std::function<void(sim::SimConfig&)> more = {}) {
    return [more](sim::SimConfig& c) {
        c.adapterFirmware = sim::AdapterFirmware::Stock053;
        if (more)
            more(c);
    };
}

// With Once the instrument has nothing more to send after its reply has been read, so a read with
// no fresh reply behind it holds the adapter for the whole read time-out. The cases on held input
// rely on that to keep the adapter busy for 1200 ms.
const Configure kOnce = stock([](sim::SimConfig& c) { c.secondRead = sim::SecondRead::Once; });

// The instrument addressed, every command followed by a read.
Step addressedWithAutoRead() {
    // Both commands are needed: the adapter starts at address 1 with auto read off, as the cases
    // on defaults show, while the instrument listens at 6. The 20 bytes take 1.74 ms on the line,
    // so the next step must come later than that; the cases leave 50 ms or more.
    return send(0, "++addr 6\r\n++auto 1\r\n");
}

// The input buffer cases use the same count for the commands that go in and the answers that must
// come out.
QByteArray times(int count, const QByteArray& bytes) {
    return bytes.repeated(count);
}

// The answer times follow from the length of the command. "++ver" and its CR are 6 bytes, 0.52 ms,
// so the answer is due at 1; "++read_tmo_ms" and its CR are 14 bytes, 1.22 ms, so sent at 30 it
// answers at 32. A value out of range leaves the old one in place without a message, so the case
// has to query the settings afterwards. A bare "++fndl" has a lasting side effect: the read
// time-out drops from 1200 to 35 ms. The older firmware does not know the command, so its time-out
// stays.
INSTANTIATE_TEST_SUITE_P(
    AdapterCommands, SimulatorExchange,
    testing::Values(
        ExchangeCase{
            "versionComesAfterAMillisecond", stock(), {send(0, "\r++ver\r\n")}, {{1, kVersion053}}},
        ExchangeCase{"settingsAnswerTheirDefaults",
                     stock(),
                     {send(0, "++eor\r\n"), send(10, "++auto\r\n"), send(20, "++addr\r\n"),
                      send(30, "++read_tmo_ms\r\n")},
                     {{1, "0\r\n"}, {11, "0\r\n"}, {21, "1\r\n"}, {32, "1200\r\n"}}},
        ExchangeCase{"settingsAreTakenSilentlyAndAnsweredBack",
                     stock(),
                     {send(0, "++eor 2\r\n++auto 1\r\n++addr 9\r\n++read_tmo_ms 500\r\n"),
                      send(100, "++eor\r\n"), send(110, "++auto\r\n"), send(120, "++addr\r\n"),
                      send(130, "++read_tmo_ms\r\n")},
                     {{101, "2\r\n"}, {111, "1\r\n"}, {121, "9\r\n"}, {132, "500\r\n"}}},
        ExchangeCase{
            "settingsOutOfRangeAreNotTaken",
            stock(),
            {send(0, "++eor 8\r\n++auto 4\r\n++addr 31\r\n++addr x\r\n++read_tmo_ms 0\r\n"),
             send(100, "++eor\r\n"), send(110, "++auto\r\n"), send(120, "++addr\r\n"),
             send(130, "++read_tmo_ms\r\n")},
            {{101, "0\r\n"}, {111, "0\r\n"}, {121, "1\r\n"}, {132, "1200\r\n"}}},
        ExchangeCase{"unknownCommandsAreUnrecognized",
                     stock(),
                     {send(0, "++bogus\r\n"), send(10, "++readx\r\n"), send(20, "++VER\r\n")},
                     {{1, kUnrecognized}, {11, kUnrecognized}, {21, kUnrecognized}}},
        ExchangeCase{"bareSearchIsMissingItsParameterAndShortensTheReadTimeOut",
                     stock(),
                     {send(0, "++fndl\r\n"), send(10, "++read_tmo_ms\r\n")},
                     {{1, "Missing parameter\r\n"}, {12, "35\r\n"}}},
        ExchangeCase{
            "olderFirmwareHasItsOwnVersionAndNoSearch",
            [](sim::SimConfig& c) { c.adapterFirmware = sim::AdapterFirmware::Stock051; },
            {send(0, "++ver\r\n"), send(10, "++fndl\r\n"), send(20, "++fndl all\r\n"),
             send(30, "++read_tmo_ms\r\n")},
            {{1, kVersion051}, {11, kUnrecognized}, {22, kUnrecognized}, {32, "1200\r\n"}}}),
    exchangeName);

// A read that finds nothing to fetch sends no output of its own, so these cases put "++ver" behind
// it and take the time of its answer as the end of the wait: a "++read " sent at 250 blocks until
// about 1451 and the version follows at 1452. An address where nobody listens costs 1200 ms for
// the write and 1200 ms for the read, so "VN" sent at 10 delays the version to 2412.
INSTANTIATE_TEST_SUITE_P(
    Reads, SimulatorExchange,
    testing::Values(
        ExchangeCase{"autoReadAnswersEachCommandTwoMillisecondsLater",
                     stock(),
                     {addressedWithAutoRead(), send(100, "VN\r\n"), send(200, "PE61440\r\n")},
                     {{102, "213\r\n"}, {202, "171\r\n"}}},
        ExchangeCase{"withoutAutoReadTheReplyWaitsForRead",
                     stock(),
                     {send(0, "++addr 6\r\n"), send(100, "VN\r\n"), send(150, "++read\r\n"),
                      send(200, "PE61441\r\n"), send(250, "++read eoi\r\n")},
                     {{152, "213\r\n"}, {252, "0\r\n"}}},
        ExchangeCase{"aRepeatingInstrumentSendsItsLastReplyAgain",
                     stock(),
                     {addressedWithAutoRead(), send(200, "PE61440\r\n"), send(250, "++read \r\n"),
                      send(300, "++read\r\n")},
                     {{202, "171\r\n"}, {252, "171\r\n"}, {302, "171\r\n"}}},
        ExchangeCase{"aSecondReadOfAnInstrumentWithNothingMoreWaitsOutTheTimeOut",
                     kOnce,
                     {addressedWithAutoRead(), send(200, "PE61440\r\n"), send(250, "++read \r\n"),
                      send(260, "++ver\r\n")},
                     {{202, "171\r\n"}, {1452, kVersion053}}},
        ExchangeCase{"aSlowInstrumentMissesTheShortAutoReadAndAnswersTheNextRead",
                     stock([](sim::SimConfig& c) {
                         c.secondRead = sim::SecondRead::Once;
                         // Longer than the 35 ms that the bare "++fndl" leaves as time-out, so the
                         // auto read of "VN" gives up at about 136. The "++read " at 140 starts a
                         // new wait, and the reply, ready 50 ms after the command, comes at 151.
                         c.replyDelay = 50ms;
                     }),
                     {send(0, "++addr 6\r\n++auto 1\r\n++fndl\r\n"), send(100, "VN\r\n"),
                      send(140, "++read \r\n")},
                     {{3, "Missing parameter\r\n"}, {151, "213\r\n"}}},
        ExchangeCase{"aMessageTheInstrumentDoesNotUnderstandLeavesItWithNothingToRepeat",
                     stock(),
                     {addressedWithAutoRead(), send(50, "VN\r\n"), send(100, "XX\r\n++ver\r\n")},
                     {{52, "213\r\n"}, {1302, kVersion053}}},
        ExchangeCase{"nobodyAtTheAddressCostsAWriteAndAReadTimeOut",
                     stock(),
                     {send(0, "++auto 1\r\n"), send(10, "VN\r\n++ver\r\n")},
                     {{2412, kVersion053}},
                     3000}),
    exchangeName);

// While a read blocks, what arrives waits in a buffer of 63 bytes and the rest is dropped. The LF
// of "++read" is the first byte held. Nine "++ver" lines are 63 bytes more, so the ninth loses its
// LF but keeps its CR and still runs, while "++eor" is lost whole. Eight lines leave room for 6
// bytes, "++addr", which stay behind without a CR and join the next line into "++addr++addr",
// which is unrecognized; the address stays 6.
INSTANTIATE_TEST_SUITE_P(
    InputBuffer, SimulatorExchange,
    testing::Values(
        ExchangeCase{"commandsHeldWhileBusyRunInOrderAfterwards",
                     kOnce,
                     {send(0, "++addr 6\r\n"), send(10, "++read\r\n"), send(20, "++eor 2\r\n"),
                      send(30, "++eor\r\n"), send(40, "++ver\r\n")},
                     {{1212, "2\r\n" + kVersion053}}},
        ExchangeCase{"bytesBeyondTheBufferAreLost",
                     kOnce,
                     {send(0, "++addr 6\r\n"), send(10, "++read\r\n"),
                      send(20, times(9, "++ver\r\n") + "++eor\r\n")},
                     {{1212, times(9, kVersion053)}}},
        ExchangeCase{"aCommandCutByTheFullBufferRunsIntoTheNext",
                     kOnce,
                     {send(0, "++addr 6\r\n"), send(10, "++read\r\n"),
                      send(20, times(8, "++ver\r\n") + "++addr 9\r\n"), send(1300, "++addr\r\n"),
                      send(1400, "++addr\r\n")},
                     {{1212, times(8, kVersion053)}, {1301, kUnrecognized}, {1401, "6\r\n"}}},
        ExchangeCase{"noDeviceOnTheBusBlocksAReadThreeTimeOuts",
                     stock([](sim::SimConfig& c) { c.instrumentPresent = false; }),
                     {send(0, "++read\r\n++ver\r\n")},
                     {{3601, kVersion053}},
                     4000},
        ExchangeCase{"noDeviceOnTheBusBlocksACommandWithAutoReadSixTimeOuts",
                     stock([](sim::SimConfig& c) { c.instrumentPresent = false; }),
                     {send(0, "++auto 1\r\n"), send(10, "VN\r\n++ver\r\n")},
                     {{7211, kVersion053}},
                     8000},
        ExchangeCase{"aBusWithOnlyOtherListenersBlocksAReadOneTimeOut",
                     stock([](sim::SimConfig& c) {
                         c.instrumentPresent = false;
                         // One listener at another address is enough to shorten the block: the
                         // version comes at 1202, after one time-out of 1200 ms, where a bus with
                         // no device at all takes three and answers at 3601.
                         c.otherListeners = {12};
                     }),
                     {send(0, "++read\r\n++ver\r\n")},
                     {{1202, kVersion053}}}),
    exchangeName);

// A silent address costs about 4.8 ms: from the 6 at 28 to the line end at 144, the 24 addresses 7
// to 30 take 116 ms. A listener is some 3 ms quicker, so with one at 12 the end comes at 141. The
// later cases pin what a search leaves behind: after "all", or a list whose last address is
// silent, the next command is lost after a full time-out and its auto read fetches the old reply,
// 171 instead of 0. Setting the address prevents this after "all" but not after such a list.
INSTANTIATE_TEST_SUITE_P(
    Search, SimulatorExchange,
    testing::Values(
        ExchangeCase{"allSendsEachListenerAsFoundAndTheLineEndAfterAddress30",
                     stock(),
                     {send(0, "++fndl all\r\n")},
                     {{28, "6"}, {144, "\r\n"}}},
        ExchangeCase{"allSeparatesListenersWithCommas",
                     stock([](sim::SimConfig& c) { c.otherListeners = {12}; }),
                     {send(0, "++fndl all\r\n")},
                     {{28, "6"}, {54, ",12"}, {141, "\r\n"}}},
        ExchangeCase{
            "listedAddressesAnswerThoseThatListen",
            stock(),
            {send(0, "++fndl 6\r\n"), send(100, "++fndl 5\r\n"), send(200, "++fndl 5,6\r\n")},
            {{3, "6\r\n"}, {106, "\r\n"}, {208, "6\r\n"}}},
        ExchangeCase{"anEmptyBusFailsToTransmitAfterTheTimeOut",
                     stock([](sim::SimConfig& c) { c.instrumentPresent = false; }),
                     {send(0, "++fndl 6\r\n"), send(1300, "++fndl all\r\n")},
                     {{1201, "Transmit failed!\r\n\r\n"}, {2501, "Transmit failed!\r\n\r\n"}},
                     3000},
        ExchangeCase{
            "afterAllTheNextCommandIsLostAndItsReadGetsTheOldReply",
            stock(),
            {addressedWithAutoRead(), send(50, "PE61440\r\n"), send(100, "++fndl all\r\n"),
             send(300, "PE61441\r\n"), send(1600, "PE61441\r\n")},
            {{52, "171\r\n"}, {128, "6"}, {244, "\r\n"}, {1502, "171\r\n"}, {1602, "0\r\n"}}},
        ExchangeCase{"afterAllAnAddressMakesTheNextCommandWork",
                     stock(),
                     {addressedWithAutoRead(), send(100, "++fndl all\r\n"),
                      send(300, "++addr 6\r\n"), send(310, "PE61441\r\n")},
                     {{128, "6"}, {244, "\r\n"}, {312, "0\r\n"}}},
        ExchangeCase{
            "afterAListEndingOnNobodyEvenAnAddressDoesNotSaveTheNextCommand",
            stock(),
            {addressedWithAutoRead(), send(50, "PE61440\r\n"), send(100, "++fndl 6,5\r\n"),
             send(200, "++addr 6\r\n"), send(210, "PE61441\r\n"), send(1500, "PE61441\r\n")},
            {{52, "171\r\n"}, {104, "6"}, {108, "\r\n"}, {1412, "171\r\n"}, {1502, "0\r\n"}}},
        ExchangeCase{"afterAListEndingOnNobodyTheNextReadIsLost",
                     stock(),
                     {addressedWithAutoRead(), send(50, "PE61440\r\n"), send(100, "++fndl 5\r\n"),
                      send(200, "++read\r\n++ver\r\n"), send(1500, "++read\r\n")},
                     {{52, "171\r\n"}, {106, "\r\n"}, {1402, kVersion053}, {1502, "171\r\n"}}},
        ExchangeCase{
            "afterAListEndingOnAListenerNothingIsLost",
            stock(),
            {addressedWithAutoRead(), send(100, "++fndl 5,6\r\n"), send(200, "PE61441\r\n")},
            {{108, "6\r\n"}, {202, "0\r\n"}}}),
    exchangeName);

// Settings survive an open unless it resets the board. In the first case the queries start at 200
// because the reset begun at 50 lasts 100 ms. In the last case the board works on while the port
// is closed: the read sent at 10 gives up at about 1211 and the held "++auto 1" is then carried
// out, so the query at 1600 answers 1.
INSTANTIATE_TEST_SUITE_P(
    Port, SimulatorExchange,
    testing::Values(
        ExchangeCase{"aResetOnOpenRestoresEverySetting",
                     stock([](sim::SimConfig& c) { c.resetOnOpen = 100ms; }),
                     {send(0, "++eor 2\r\n++auto 1\r\n++addr 9\r\n++read_tmo_ms 500\r\n"),
                      openAt(50), send(200, "++eor\r\n"), send(210, "++auto\r\n"),
                      send(220, "++addr\r\n"), send(230, "++read_tmo_ms\r\n")},
                     {{201, "0\r\n"}, {211, "0\r\n"}, {221, "1\r\n"}, {232, "1200\r\n"}}},
        ExchangeCase{"anOpenWithoutResetKeepsTheSettings",
                     stock(),
                     {send(0, "++eor 2\r\n++auto 1\r\n++addr 9\r\n++read_tmo_ms 500\r\n"),
                      closeAt(40), openAt(50), send(200, "++eor\r\n"), send(210, "++auto\r\n"),
                      send(220, "++addr\r\n"), send(230, "++read_tmo_ms\r\n")},
                     {{201, "2\r\n"}, {211, "1\r\n"}, {221, "9\r\n"}, {232, "500\r\n"}}},
        ExchangeCase{
            "aResetLosesTheCommandsHeldWhileBusy",
            stock([](sim::SimConfig& c) {
                c.secondRead = sim::SecondRead::Once;
                // The open at 100 comes while the read still blocks and "++ver" is held. The reset
                // drops both, so no output is expected; without it the version would come at 1212,
                // as in the cases on held input.
                c.resetOnOpen = 50ms;
            }),
            {send(0, "++addr 6\r\n"), send(10, "++read\r\n"), send(20, "++ver\r\n"), openAt(100)},
            {}},
        ExchangeCase{"aClosedPortDoesNotStopABusyBoard",
                     kOnce,
                     {send(0, "++addr 6\r\n"), send(10, "++read\r\n"), send(20, "++auto 1\r\n"),
                      closeAt(100), openAt(1500), send(1600, "++auto\r\n")},
                     {{1601, "1\r\n"}}}),
    exchangeName);

// Drives the simulator directly instead of through an exchange, since the number of lost bytes
// appears in its counters and not in its output.
TEST(StockFirmwareInputBuffer, countsTheBytesItLost) {
    sim::SimConfig config;
    config.adapterFirmware = sim::AdapterFirmware::Stock053;
    config.secondRead = sim::SecondRead::Once;
    sim::Ar488Simulator simulator(config);
    simulator.receive("++addr 6\r\n", 0);
    // The instrument has been sent no message, so this read finds no reply and keeps the adapter
    // busy while the buffer fills.
    simulator.receive("++read\r\n", 10);
    // Held while it reads: the LF of "++read\r\n", 60 blanks and two bytes of "++ver\r\n".
    simulator.receive(QByteArray(60, ' '), 20);
    simulator.receive("++ver\r\n", 30);
    // The buffer takes 1 + 60 + 2 = 63 bytes, so 5 of the 7 bytes of the last line find no room.
    EXPECT_EQ(simulator.counters().bytesOverflowed, 5);
    // The CR of "++read" is its seventh byte and has come at 10.61 ms; with the time-out of 1200
    // ms that makes 1210.61, and the next whole millisecond is 1211.
    EXPECT_EQ(simulator.nextDueMs(), 1211) << "the adapter takes them up when its read gives up";
}

} // namespace
