// The Prologix personality, exchange by exchange. Bytes from the host come
// whole (a virtual port has no baud rate); the adapter answers 1 ms after a
// command; on the bus, a write takes 0.5 ms, addressing a talker 0.3 ms, and
// a ready reply is on its way 0.2 ms later. Output is due at the first whole
// millisecond at or after its time.

#include "SimulatorExchange.h"

using namespace std::chrono_literals;

namespace {

// Restated here rather than taken from the simulator, so a change there shows.
const QByteArray kVersion = "Prologix GPIB-USB Controller version 6.107\r\n";
const QByteArray kUnrecognized = "Unrecognized command\r\n";

using Configure = std::function<void(sim::SimConfig&)>;

// The firmware is set first, so `more` has the last word. It is captured by value because the
// returned function runs after this call has ended, and an empty one is skipped because calling an
// empty std::function throws.
Configure prologix(Configure more = {}) {
    return [more](sim::SimConfig& c) {
        c.adapterFirmware = sim::AdapterFirmware::Prologix;
        if (more)
            more(c);
    };
}

const Configure kEoi = prologix([](sim::SimConfig& c) { c.instrumentEoi = true; });
const Configure kUnrecognizing =
    prologix([](sim::SimConfig& c) { c.unknownCommand = sim::UnknownCommand::Unrecognized; });

// Sets the line end the adapter starts with, without sending `++eos`. The cases below show 0 as CR
// LF, 1 as CR, 2 as LF and 3 as nothing.
Configure startingWithEos(int eos) {
    return prologix([eos](sim::SimConfig& c) { c.eos = eos; });
}

QByteArray times(int count, const QByteArray& bytes) {
    return bytes.repeated(count);
}

// Each command with its CR LF.
QByteArray lines(std::initializer_list<const char*> commands) {
    QByteArray bytes;
    for (const char* command : commands)
        bytes += QByteArray(command) + "\r\n";
    return bytes;
}

// The count of eight is repeated in `times(8, kUnrecognized)` and has to change with this list.
// `++VER` differs from a known command by case alone, `++ver real` by an argument, and `++read
// 256` by a number one above what a byte can hold.
const QByteArray kUnknownCommands = lines({"++fndl", "++fndl all", "++eor 1", "++ver real", "++VER",
                                           "++bogus", "++read x", "++read 256"});

// "VN" to the instrument, then at 50 ms `read` and a version query, which the
// adapter answers 1 ms after the read has let it go.
std::vector<Step> readThenVersion(const QByteArray& read) {
    // The read and the query share a chunk, so the time of the version tells how long the read
    // kept the adapter. The reply is ready at 50 + 0.3 + 0.2 = 50.5 ms and shows at 51. If the
    // read ends there, the version is due at 51.5 and shows at 52; if it holds for the default 200
    // ms, the version shows at 252.
    return {send(0, "++addr 6\r\n"), send(10, "VN\r\n"), send(50, read + "\r\n++ver\r\n")};
}

// Every setting asked for, 10 ms apart from `fromMs`.
std::vector<Step> settingQueries(qint64 fromMs) {
    // The time is worked out before push_back grows the list, so the first query goes out at
    // `fromMs` itself and the ninth 80 ms later. Expected values have to be listed in the order of
    // these names.
    std::vector<Step> steps;
    for (const char* setting : {"++mode", "++addr", "++auto", "++eoi", "++eos", "++eot_enable",
                                "++eot_char", "++read_tmo_ms", "++savecfg"})
        steps.push_back(send(fromMs + 10 * qint64(steps.size()), QByteArray(setting) + "\r\n"));
    return steps;
}

// The settings go out as one chunk at 0 ms, ahead of the first query at 100. An empty list still
// puts a step of no bytes in front, which leaves the defaults as they are.
std::vector<Step> settingsThenQueries(std::initializer_list<const char*> settings) {
    std::vector<Step> steps = settingQueries(100);
    steps.insert(steps.begin(), send(0, lines(settings)));
    return steps;
}

// The answers to settingQueries() from 100 ms on.
std::vector<Output> settingAnswers(std::vector<QByteArray> values) {
    // An answer is due 1 ms after its query: the first at 101, the third at 121. The 101 is tied
    // to the 100 in settingsThenQueries(), so the two must move together.
    std::vector<Output> answers;
    for (const QByteArray& value : values)
        answers.push_back({101 + 10 * qint64(answers.size()), value + "\r\n"});
    return answers;
}

const std::vector<QByteArray> kDefaultSettings = {"1", "0", "0", "1", "0", "0", "0", "200", "1"};

// The lower limits are tested from other values, such as eos 2 or `++addr 9` before `++addr 0`,
// since a 0 that was there all along would prove nothing. The cases for values out of range and
// for other known commands use kUnrecognizing, so silence shows that the command was recognised,
// even with a bad value such as `++addr 31`. Answers due in the same millisecond are expected as
// one output, hence eight refusals together at 1 ms.
INSTANTIATE_TEST_SUITE_P(
    AdapterCommands, SimulatorExchange,
    testing::Values(
        ExchangeCase{
            "versionIsTheControllersOwn", prologix(), {send(0, "++ver\r\n")}, {{1, kVersion}}},
        ExchangeCase{"aCompatibleAnswersItsOwnVersionLine",
                     prologix([](sim::SimConfig& c) { c.versionLine = "GPIB-USB Version 6.00"; }),
                     {send(0, "++ver\r\n")},
                     {{1, "GPIB-USB Version 6.00\r\n"}}},
        ExchangeCase{"settingsAnswerTheirDefaults", prologix(), settingsThenQueries({}),
                     settingAnswers(kDefaultSettings)},
        ExchangeCase{"settingsAreTakenAtTheTopOfTheirRangesAndAnsweredBack", prologix(),
                     settingsThenQueries({"++mode 1", "++addr 30", "++auto 1", "++eoi 0", "++eos 3",
                                          "++eot_enable 1", "++eot_char 255", "++read_tmo_ms 3000",
                                          "++savecfg 0"}),
                     settingAnswers({"1", "30", "1", "0", "3", "1", "255", "3000", "0"})},
        ExchangeCase{"settingsAreTakenAtTheBottomOfTheirRanges",
                     prologix([](sim::SimConfig& c) { c.eos = 2; }),
                     settingsThenQueries({"++mode 0", "++addr 9", "++addr 0", "++eoi 0", "++eos 0",
                                          "++read_tmo_ms 1"}),
                     settingAnswers({"0", "0", "0", "0", "0", "0", "0", "1", "1"})},
        ExchangeCase{"settingsOutOfRangeAreNotTaken", kUnrecognizing,
                     settingsThenQueries({"++mode 2", "++addr 31", "++addr x", "++auto 2",
                                          "++eoi 2", "++eos 4", "++eot_enable 2", "++eot_char 256",
                                          "++read_tmo_ms 0", "++read_tmo_ms 3001", "++savecfg 2"}),
                     settingAnswers(kDefaultSettings)},
        ExchangeCase{"unknownCommandsAreIgnoredSilently",
                     prologix(),
                     {send(0, kUnknownCommands), send(10, "++ver\r\n")},
                     {{11, kVersion}}},
        ExchangeCase{"unknownCommandsCanBeAnsweredUnrecognized",
                     kUnrecognizing,
                     {send(0, kUnknownCommands)},
                     {{1, times(8, kUnrecognized)}}},
        ExchangeCase{"otherKnownCommandsAreAcceptedWithoutAWord",
                     kUnrecognizing,
                     {send(0, lines({"++clr", "++ifc", "++loc", "++lon 0", "++rst", "++spoll",
                                     "++srq", "++trg", "++help"}))},
                     {}}),
    exchangeName);

// An auto read adds the write: 100 + 0.5 + 0.3 + 0.2 is exactly 101 ms, with nothing to round up.
// A silent instrument costs 0.3 + 200 + 1 = 201.3 ms, so the version shows at 202. `++read 13`
// stops at the CR and the LF behind it is not passed on, while `++read 0` looks for a byte the
// reply lacks and runs to the time-out. Commands that arrive during a read wait: twenty queries
// sent at 20 ms are answered together at 212.
INSTANTIATE_TEST_SUITE_P(
    Reads, SimulatorExchange,
    testing::Values(ExchangeCase{"plainReadPassesTheReplyOnAndWaitsOutTheTimeOut",
                                 prologix(),
                                 readThenVersion("++read"),
                                 {{51, "213\r\n"}, {252, kVersion}}},
                    ExchangeCase{"plainReadWaitsOutTheTimeOutEvenAfterEoi",
                                 kEoi,
                                 readThenVersion("++read"),
                                 {{51, "213\r\n"}, {252, kVersion}}},
                    ExchangeCase{"eoiReadEndsWithTheReplyWhenTheInstrumentAssertsEoi",
                                 kEoi,
                                 readThenVersion("++read eoi"),
                                 {{51, "213\r\n"}, {52, kVersion}}},
                    ExchangeCase{"eoiReadWaitsOutTheTimeOutWhenTheInstrumentDoesNot",
                                 prologix(),
                                 readThenVersion("++read eoi"),
                                 {{51, "213\r\n"}, {252, kVersion}}},
                    ExchangeCase{"characterReadEndsAtALineFeed",
                                 prologix(),
                                 readThenVersion("++read 10"),
                                 {{51, "213\r\n"}, {52, kVersion}}},
                    ExchangeCase{"characterReadCutsTheReplyAfterItsCharacter",
                                 prologix(),
                                 readThenVersion("++read 13"),
                                 {{51, "213\r"}, {52, kVersion}}},
                    ExchangeCase{"characterReadWithoutItsCharacterWaitsOutTheTimeOutDespiteEoi",
                                 kEoi,
                                 readThenVersion("++read 0"),
                                 {{51, "213\r\n"}, {252, kVersion}}},
                    ExchangeCase{"theReadTimeOutSetsHowLongAPlainReadHolds",
                                 prologix(),
                                 {send(0, "++addr 6\r\n++read_tmo_ms 3000\r\n"), send(10, "VN\r\n"),
                                  send(50, "++read\r\n++ver\r\n")},
                                 {{51, "213\r\n"}, {3052, kVersion}},
                                 4000},
                    ExchangeCase{"anInstrumentWithNothingToSayCostsTheTimeOut",
                                 kEoi,
                                 {send(0, "++addr 6\r\n++read eoi\r\n++ver\r\n")},
                                 {{202, kVersion}}},
                    ExchangeCase{"autoReadPassesEachReplyOnAMillisecondAfterItsCommand",
                                 kEoi,
                                 {send(0, "++addr 6\r\n++auto 1\r\n"), send(100, "VN\r\n"),
                                  send(200, "PE61440\r\n")},
                                 {{101, "213\r\n"}, {201, "171\r\n"}}},
                    ExchangeCase{"autoReadEndsAtEoi",
                                 kEoi,
                                 {send(0, "++addr 6\r\n++auto 1\r\n"), send(100, "VN\r\n"),
                                  send(110, "++ver\r\n")},
                                 {{101, "213\r\n"}, {111, kVersion}}},
                    ExchangeCase{"autoReadWithoutEoiHoldsTheAdapterTheTimeOut",
                                 prologix(),
                                 {send(0, "++addr 6\r\n++auto 1\r\n"), send(100, "VN\r\n"),
                                  send(110, "++ver\r\n")},
                                 {{101, "213\r\n"}, {302, kVersion}}},
                    ExchangeCase{"theEotCharacterFollowsAReplyEndedByEoi",
                                 kEoi,
                                 {send(0, "++addr 6\r\n++eot_enable 1\r\n++eot_char 4\r\n"),
                                  send(10, "VN\r\n"), send(50, "++read eoi\r\n")},
                                 {{51, "213\r\n\x04"}}},
                    ExchangeCase{"theEotCharacterNeedsEoi",
                                 prologix(),
                                 {send(0, "++addr 6\r\n++eot_enable 1\r\n++eot_char 4\r\n"),
                                  send(10, "VN\r\n"), send(50, "++read eoi\r\n")},
                                 {{51, "213\r\n"}}},
                    ExchangeCase{"commandsHeldWhileBusyAreNeverLost",
                                 prologix(),
                                 {send(0, "++addr 6\r\nVN\r\n"), send(10, "++read\r\n"),
                                  send(20, times(20, "++ver\r\n"))},
                                 {{11, "213\r\n"}, {212, times(20, kVersion)}}}),
    exchangeName);

// EOI and auto read are on in the first case, so bus traffic would show up as a `213`. The version
// comes at 11 ms, 1 ms after its chunk, although a plain read stands before it; had that read run,
// its time-out would have delayed the answer by 200 ms. In the second case `++mode 1` has to
// arrive before `VN`, or the command would not reach the bus.
INSTANTIATE_TEST_SUITE_P(
    Modes, SimulatorExchange,
    testing::Values(ExchangeCase{"aDeviceSendsNothingToTheBusAndReadsNothing",
                                 prologix([](sim::SimConfig& c) {
                                     c.prologixMode = sim::PrologixMode::Device;
                                     c.instrumentEoi = true;
                                 }),
                                 {send(0, "++addr 6\r\n++auto 1\r\n"),
                                  send(10, "VN\r\n++read eoi\r\n++read\r\n++ver\r\n"),
                                  send(20, "++mode\r\n")},
                                 {{11, kVersion}, {21, "0\r\n"}}},
                    ExchangeCase{"aDeviceBecomesAControllerAgain",
                                 prologix([](sim::SimConfig& c) {
                                     c.prologixMode = sim::PrologixMode::Device;
                                     c.instrumentEoi = true;
                                 }),
                                 {send(0, "++addr 6\r\n++mode 1\r\n"), send(10, "VN\r\n"),
                                  send(20, "++read eoi\r\n")},
                                 {{21, "213\r\n"}}}),
    exchangeName);

// "VN" with the adapter's line end, and a read that ends at an LF.
std::vector<Step> versionThroughEos() {
    // `++read 10` ends at the LF of the reply, so these steps need no EOI. That LF is the
    // instrument's own: the reply stays the same whichever line end the adapter puts on the
    // command.
    return {send(0, "++addr 6\r\n"), send(10, "VN\r\n"), send(20, "++read 10\r\n")};
}

// The instrument acts once an LF arrives, so 0 and 2 work, while 1 and 3 leave `VN` waiting and
// the read empty. If it has replied before, it repeats itself: `213` comes back at 31 ms although
// `PE61440` was sent in between. An unfinished message is kept: `PE61440` without a line end, then
// `VN` with CR LF, arrives as `PE61440VN` and gets no reply.
INSTANTIATE_TEST_SUITE_P(
    MessageEnds, SimulatorExchange,
    testing::Values(
        ExchangeCase{
            "crLfEndsTheMessage", startingWithEos(0), versionThroughEos(), {{21, "213\r\n"}}},
        ExchangeCase{
            "lfEndsTheMessage", startingWithEos(2), versionThroughEos(), {{21, "213\r\n"}}},
        ExchangeCase{"crAloneLeavesTheInstrumentWithoutACommand",
                     startingWithEos(1),
                     versionThroughEos(),
                     {}},
        ExchangeCase{"nothingLeavesTheInstrumentWithoutACommand",
                     startingWithEos(3),
                     versionThroughEos(),
                     {}},
        ExchangeCase{
            "aCommandReplacesTheStoredValue",
            startingWithEos(3),
            {send(0, "++addr 6\r\n++eos 2\r\n"), send(10, "VN\r\n"), send(20, "++read 10\r\n")},
            {{21, "213\r\n"}}},
        ExchangeCase{"aMessageWithoutItsLfLeavesARepeatingInstrumentWithItsLastReply",
                     startingWithEos(0),
                     {send(0, "++addr 6\r\nVN\r\n"), send(10, "++read 10\r\n"),
                      send(20, "++eos 1\r\nPE61440\r\n"), send(30, "++read 10\r\n")},
                     {{11, "213\r\n"}, {31, "213\r\n"}}},
        ExchangeCase{"aMessageWithoutItsLfRunsIntoTheNext",
                     startingWithEos(3),
                     {send(0, "++addr 6\r\nPE61440\r\n"), send(10, "++eos 0\r\nVN\r\n"),
                      send(20, "++read 10\r\n")},
                     {}}),
    exchangeName);

// What counts is whether saving was on when a setting arrived. `++addr 9` comes before `++savecfg
// 0` and survives the restart; `++auto 1` and `++read_tmo_ms 500` come after it and fall back to 0
// and 200. `++savecfg 0` is not kept either, so the last query answers 1. In the third case it
// leads the chunk, so the configured mode and eos return.
INSTANTIATE_TEST_SUITE_P(
    SavedSettings, SimulatorExchange,
    testing::Values(
        ExchangeCase{"savecfgAnswersWhetherItIsOn",
                     prologix(),
                     {send(0, "++savecfg\r\n"), send(10, "++savecfg 0\r\n++savecfg\r\n")},
                     {{1, "1\r\n"}, {11, "0\r\n"}}},
        ExchangeCase{"aRestartBringsBackWhatWasSavedAndSavecfgOn",
                     prologix([](sim::SimConfig& c) { c.resetOnOpen = 100ms; }),
                     {send(0, "++addr 9\r\n++savecfg 0\r\n++auto 1\r\n++read_tmo_ms 500\r\n"),
                      openAt(50), send(200, "++addr\r\n"), send(210, "++auto\r\n"),
                      send(220, "++read_tmo_ms\r\n"), send(230, "++savecfg\r\n")},
                     {{201, "9\r\n"}, {211, "0\r\n"}, {221, "200\r\n"}, {231, "1\r\n"}}},
        ExchangeCase{"theModeAndEosItStartsWithAreTheSavedOnes",
                     prologix([](sim::SimConfig& c) {
                         c.prologixMode = sim::PrologixMode::Device;
                         c.eos = 2;
                         c.resetOnOpen = 100ms;
                     }),
                     {send(0, "++savecfg 0\r\n++mode 1\r\n++eos 0\r\n"), openAt(50),
                      send(200, "++mode\r\n"), send(210, "++eos\r\n")},
                     {{201, "0\r\n"}, {211, "2\r\n"}}}),
    exchangeName);

// The instrument addressed and read after every command, four EEPROM reads.
std::vector<Step> fourAutoReads() {
    // Auto read gives each `PE` command its own read, at 100, 200, 300 and 400 ms; without a fault
    // the replies are 171, 0, 255 and 42. The gap of 100 ms is shorter than the 200 ms time-out,
    // so these steps need an instrument that asserts EOI. Without it, a read would still hold the
    // adapter when the next command came.
    std::vector<Step> steps = {send(0, "++addr 6\r\n++auto 1\r\n")};
    for (int i = 0; i < 4; ++i)
        steps.push_back(send(100 * (i + 1), "PE" + QByteArray::number(61440 + i) + "\r\n"));
    return steps;
}

// Unlike `more` in prologix(), `fault` is called unchecked and must not be empty. It runs after
// EOI is set, so it could still change that.
Configure withEoiAnd(Configure fault) {
    return prologix([fault](sim::SimConfig& c) {
        c.instrumentEoi = true;
        fault(c);
    });
}

// An interval of 2 strikes the second and fourth reads. When those are dropped, 255 still arrives
// on time at 301 ms: a lost reply does not cost the time-out, which would have held the adapter
// past 400.
INSTANTIATE_TEST_SUITE_P(
    Faults, SimulatorExchange,
    testing::Values(ExchangeCase{"everySecondReadDropped",
                                 withEoiAnd([](sim::SimConfig& c) { c.dropEvery = 2; }),
                                 fourAutoReads(),
                                 {{101, "171\r\n"}, {301, "255\r\n"}}},
                    ExchangeCase{
                        "everySecondReadNonNumeric",
                        withEoiAnd([](sim::SimConfig& c) { c.garbageEvery = 2; }),
                        fourAutoReads(),
                        {{101, "171\r\n"}, {201, "ERR\r\n"}, {301, "255\r\n"}, {401, "ERR\r\n"}}},
                    ExchangeCase{"everySecondReadShaped",
                                 withEoiAnd([](sim::SimConfig& c) {
                                     // Replies 2 and 4 end in a bare LF, while 1 and 3 keep their
                                     // CR LF.
                                     c.replyShape = sim::ReplyShape::LfOnly;
                                     c.replyShapeEvery = 2;
                                 }),
                                 fourAutoReads(),
                                 {{101, "171\r\n"}, {201, "0\n"}, {301, "255\r\n"}, {401, "42\n"}}},
                    ExchangeCase{"answersStopAfterTheGivenNumberOfReads",
                                 withEoiAnd([](sim::SimConfig& c) { c.stopAfterReads = 2; }),
                                 fourAutoReads(),
                                 {{101, "171\r\n"}, {201, "0\r\n"}}}),
    exchangeName);

// `name` becomes part of the gtest test name, so it has to be unique and made of letters, digits
// or underscores.
struct ConfigWriteCase {
    const char* name;
    QByteArray commands;
    int writes = 0;
};

// Has to stay in the namespace of ConfigWriteCase, where gtest finds it by argument-dependent
// lookup; otherwise a failure would print the raw bytes of the struct.
void PrintTo(const ConfigWriteCase& writeCase, std::ostream* os) {
    *os << writeCase.name;
}

class PrologixConfigWrites : public testing::TestWithParam<ConfigWriteCase> {};

TEST_P(PrologixConfigWrites, countEverySettingWrittenToTheEeprom) {
    sim::SimConfig config;
    config.adapterFirmware = sim::AdapterFirmware::Prologix;
    sim::Ar488Simulator simulator(config);
    // The counter is read straight after this call with no time passing, so writes have to be
    // counted while receive() runs.
    simulator.receive(GetParam().commands, 0);
    EXPECT_EQ(simulator.counters().configWrites, GetParam().writes);
}

// Commands are counted, not changes: `++addr 6` twice makes 2. With saving turned off and on
// again, `++addr 6` and `++eos 2` count but the `++auto 1` between them does not; storing it late
// would make the total 3.
INSTANTIATE_TEST_SUITE_P(
    Savecfg, PrologixConfigWrites,
    testing::Values(
        ConfigWriteCase{"eachStoredSetting",
                        lines({"++mode 1", "++addr 6", "++auto 0", "++eoi 1", "++eos 0",
                               "++eot_enable 0", "++eot_char 10", "++read_tmo_ms 500"}),
                        8},
        ConfigWriteCase{"theSameValueAgain", lines({"++addr 6", "++addr 6"}), 2},
        ConfigWriteCase{"noneAfterSavecfgOff",
                        lines({"++savecfg 0", "++addr 6", "++auto 1", "++eos 2"}), 0},
        ConfigWriteCase{"onlyWhileSavecfgIsOn",
                        lines({"++addr 6", "++savecfg 0", "++auto 1", "++savecfg 1", "++eos 2"}),
                        2},
        ConfigWriteCase{"noneForQueries",
                        lines({"++addr", "++auto", "++read_tmo_ms", "++savecfg", "++ver"}), 0},
        ConfigWriteCase{"noneForValuesNotTaken",
                        lines({"++addr 31", "++read_tmo_ms 0", "++eos 4", "++mode x"}), 0},
        ConfigWriteCase{"noneForSavecfgItself", lines({"++savecfg 1", "++savecfg 0"}), 0}),
    [](const testing::TestParamInfo<ConfigWriteCase>& test) { return test.param.name; });

} // namespace
