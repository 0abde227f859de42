// Odd but legal shapes of the EEPROM value replies, for watching the program
// cope. The reply to "PE61442" (255) goes 5 ms after "++read" in the
// original firmware's default latency.

#include "SimulatorExchange.h"

using namespace std::chrono_literals;

namespace {

// The shape is captured by value because the returned function runs later, in the test body, when
// the parameter is gone.
std::function<void(sim::SimConfig&)> shaped(sim::ReplyShape shape) {
    return [shape](sim::SimConfig& c) { c.replyShape = shape; };
}

// 61442 is 0xF002, where testImage() holds 255. Its three digits leave "25" before a cut and "5"
// after it, which shows where a reply was cut.
const std::vector<Step> kReadOf255 = {send(0, "PE61442\r\n++read\r\n")};

// Restated here rather than taken from the simulator, so a change there shows.
const QByteArray kVersion053 = "AR488 GPIB controller, ver. 0.53.04, 13/04/2025\r\n";
// The answer of Stock051; Original and Stock053 both answer with kVersion053.
const QByteArray kVersion051 = "AR488 GPIB controller, ver. 0.51.09, 20/06/2022\r\n";

// testImage() with `value` at 0xF003.
std::function<void(sim::SimConfig&)> twoLinesOf(int value) {
    // TwoLinesCr puts the last digit on a second line: 255 gives "25" and "5", 42 gives "4" and
    // "2". Where the second line would be empty or equal to the first, a 0 is expected instead, as
    // for 7 and 55, or a 1 if the first line is already 0. The two lines thus differ in every case
    // of the table.
    return [value](sim::SimConfig& c) {
        c.replyShape = sim::ReplyShape::TwoLinesCr;
        c.image[3] = char(value);
    };
}

// 61443 is 0xF003, index 3 of the image, the byte that twoLinesOf() sets.
const std::vector<Step> kReadOfF003 = {send(0, "PE61443\r\n++read\r\n")};

// CutUntilVersion sends a value without its last digit and holds that digit and the line end until
// "++ver" is answered. So 171 and 255 give "17" and "25", then the version followed by
// "1\r\n5\r\n"; a second "++ver" brings the version alone. "++fndl" releases nothing, and closing
// the port drops what is held.
std::function<void(sim::SimConfig&)> cutOn(sim::AdapterFirmware firmware) {
    return [firmware](sim::SimConfig& c) {
        c.adapterFirmware = firmware;
        c.replyShape = sim::ReplyShape::CutUntilVersion;
    };
}

// Expected times count from the start of the run, and bytes due in the same millisecond form one
// entry, as in onlyEepromValues. After a value at 5 ms, Split sends its rest 80 ms later at 85,
// LateLineEnd its line end 120 ms later at 125, and NextPassLineEnd 260 ms later at 265.
// TwoReplies puts the value of the address before in front: 0xF001 holds 0, so "0" precedes "255";
// 0xF000 wraps round to 0xF7FF, so "7" precedes "171".
INSTANTIATE_TEST_SUITE_P(
    ReplyShapes, SimulatorExchange,
    testing::Values(
        ExchangeCase{"plain", shaped(sim::ReplyShape::Plain), kReadOf255, {{5, "255\r\n"}}},
        ExchangeCase{"noLineEnd", shaped(sim::ReplyShape::NoLineEnd), kReadOf255, {{5, "255"}}},
        ExchangeCase{
            "lineEndFirst", shaped(sim::ReplyShape::LineEndFirst), kReadOf255, {{5, "\r\n255"}}},
        ExchangeCase{"lateLineEndWithinThePass",
                     shaped(sim::ReplyShape::LateLineEnd),
                     kReadOf255,
                     {{5, "255"}, {125, "\r\n"}}},
        ExchangeCase{"lineEndInTheNextPass",
                     shaped(sim::ReplyShape::NextPassLineEnd),
                     kReadOf255,
                     {{5, "255"}, {265, "\r\n"}}},
        ExchangeCase{"nulBeforeLineEnd",
                     shaped(sim::ReplyShape::NulBeforeLineEnd),
                     kReadOf255,
                     {{5, QByteArray("255\0\r\n", 6)}}},
        ExchangeCase{"nulAfterLineEnd",
                     shaped(sim::ReplyShape::NulAfterLineEnd),
                     kReadOf255,
                     {{5, QByteArray("255\r\n\0", 6)}}},
        ExchangeCase{"lfOnly", shaped(sim::ReplyShape::LfOnly), kReadOf255, {{5, "255\n"}}},
        ExchangeCase{"crOnly", shaped(sim::ReplyShape::CrOnly), kReadOf255, {{5, "255\r"}}},
        ExchangeCase{"twoRepliesThePreviousAddressesFirst",
                     shaped(sim::ReplyShape::TwoReplies),
                     kReadOf255,
                     {{5, "0\r\n255\r\n"}}},
        ExchangeCase{"twoRepliesAtTheFirstAddressTakeTheLastAsPrevious",
                     shaped(sim::ReplyShape::TwoReplies),
                     {send(0, "PE61440\r\n++read\r\n")},
                     {{5, "7\r\n171\r\n"}}},
        ExchangeCase{"splitInsideTheDigitsTheSplitGapApart",
                     shaped(sim::ReplyShape::Split),
                     kReadOf255,
                     {{5, "25"}, {85, "5\r\n"}}},
        ExchangeCase{"twoLinesCutByACarriageReturn",
                     shaped(sim::ReplyShape::TwoLinesCr),
                     kReadOf255,
                     {{5, "25\r5\r\n"}}},
        ExchangeCase{"twoLinesCutByALineFeed",
                     shaped(sim::ReplyShape::TwoLinesLf),
                     kReadOf255,
                     {{5, "25\n5\r\n"}}},
        ExchangeCase{"twoLinesOfTwoDigits", twoLinesOf(42), kReadOfF003, {{5, "4\r2\r\n"}}},
        ExchangeCase{"twoLinesOfOneDigitEndInZero", twoLinesOf(7), kReadOfF003, {{5, "7\r0\r\n"}}},
        ExchangeCase{"twoLinesOfTwoEqualDigitsEndInZero",
                     twoLinesOf(55),
                     kReadOfF003,
                     {{5, "5\r0\r\n"}}},
        ExchangeCase{"twoLinesOfZeroEndInOne", twoLinesOf(0), kReadOfF003, {{5, "0\r1\r\n"}}},
        ExchangeCase{"cutUntilVersionHoldsTheRestUntilTheVersionAnswer",
                     cutOn(sim::AdapterFirmware::Original),
                     {send(0, "PE61442\r\n++read\r\n"), send(100, "++fndl\r\n"),
                      send(1000, "++ver\r\n")},
                     {{5, "25"}, {105, "6\r\n"}, {1005, kVersion053 + "5\r\n"}}},
        ExchangeCase{"cutUntilVersionOnTheStockFirmware",
                     cutOn(sim::AdapterFirmware::Stock053),
                     {send(0, "++addr 6\r\n++auto 1\r\n"), send(100, "PE61442\r\n"),
                      send(200, "++ver\r\n")},
                     {{102, "25"}, {201, kVersion053 + "5\r\n"}}},
        ExchangeCase{"cutUntilVersionOnTheOlderStockFirmware",
                     cutOn(sim::AdapterFirmware::Stock051),
                     {send(0, "++addr 6\r\n++auto 1\r\n"), send(100, "PE61442\r\n"),
                      send(200, "++ver\r\n")},
                     {{102, "25"}, {201, kVersion051 + "5\r\n"}}},
        ExchangeCase{"cutUntilVersionSendsEveryHeldRestInOrder",
                     cutOn(sim::AdapterFirmware::Original),
                     {send(0, "PE61440\r\n++read\r\n"), send(100, "PE61442\r\n++read\r\n"),
                      send(200, "++ver\r\n"), send(300, "++ver\r\n")},
                     {{5, "17"}, {105, "25"}, {205, kVersion053 + "1\r\n5\r\n"}, {305, kVersion053}}},
        ExchangeCase{"cutUntilVersionSendsTheRestBehindASplitVersionAnswer",
                     [](sim::SimConfig& c) {
                         c.replyShape = sim::ReplyShape::CutUntilVersion;
                         // Splits the version answer too: its 49 bytes go as 24 at 105 ms and 25
                         // at 185 ms. The held "5\r\n" has to follow the second part, or it would
                         // land inside the version text.
                         c.splitAnswers = true;
                     },
                     {send(0, "PE61442\r\n++read\r\n"), send(100, "++ver\r\n")},
                     {{5, "25"},
                      {105, "AR488 GPIB controller, v"},
                      {185, "er. 0.53.04, 13/04/2025\r\n5\r\n"}}},
        ExchangeCase{"cutUntilVersionLosesTheRestWhenThePortCloses",
                     cutOn(sim::AdapterFirmware::Original),
                     {send(0, "PE61442\r\n++read\r\n"), closeAt(50), send(100, "++ver\r\n")},
                     {{5, "25"}, {105, kVersion053}}},
        ExchangeCase{"onlyEverySecondRead",
                     [](sim::SimConfig& c) {
                         c.replyShape = sim::ReplyShape::NoLineEnd;
                         // The first and third replies keep their line end; the second and fourth,
                         // "0" at 305 ms and "42" at 805 ms, lose it.
                         c.replyShapeEvery = 2;
                     },
                     fourReads(),
                     {{55, "171\r\n"}, {305, "0"}, {555, "255\r\n"}, {805, "42"}}},
        ExchangeCase{"onlyTheGivenAddressesEveryTimeTheyAreRead",
                     [](sim::SimConfig& c) {
                         c.replyShape = sim::ReplyShape::NoLineEnd;
                         // Ranges include both ends: offsets 1, 3 and 4 are shaped, while 0, 2 and
                         // 5 are not. Offset 1 is read twice and shaped both times.
                         c.replyShapeAddresses = {{0xF001, 0xF001}, {0xF003, 0xF004}};
                     },
                     pacedReads({0, 1, 2, 3, 4, 5, 1}),
                     {{55, "171\r\n"},
                      {305, "0"},
                      {555, "255\r\n"},
                      {805, "42"},
                      {1055, "42"},
                      {1305, "42\r\n"},
                      {1555, "0"}}},
        ExchangeCase{"onlyTheGivenAddressesAndEveryNthRead",
                     [](sim::SimConfig& c) {
                         c.replyShape = sim::ReplyShape::NoLineEnd;
                         c.replyShapeEvery = 2;
                         // 0xF003 is the fourth read of all and the second within the range, so it
                         // is shaped whichever of the two is counted. 0xF001 is the second read
                         // but lies outside the range and stays plain.
                         c.replyShapeAddresses = {{0xF002, 0xF003}};
                     },
                     fourReads(),
                     {{55, "171\r\n"}, {305, "0\r\n"}, {555, "255\r\n"}, {805, "42"}}},
        ExchangeCase{"onlyEepromValues",
                     shaped(sim::ReplyShape::NoLineEnd),
                     {send(0, "VN\r\n++read\r\n++ver\r\n")},
                     {{5, "213\r\nAR488 GPIB controller, ver. 0.53.04, 13/04/2025\r\n"}}},
        ExchangeCase{"aGarbledValueToo",
                     [](sim::SimConfig& c) {
                         c.replyShape = sim::ReplyShape::LineEndFirst;
                         // At 1 the first value is garbled already, and the shape is applied to
                         // "ERR" as it would be to digits.
                         c.garbageEvery = 1;
                     },
                     kReadOf255,
                     {{5, "\r\nERR"}}},
        ExchangeCase{"aLateValueLate",
                     [](sim::SimConfig& c) {
                         c.replyShape = sim::ReplyShape::LateLineEnd;
                         // The value comes 300 ms later than usual, at 305 ms. The line end keeps
                         // its 120 ms distance from the value and so moves to 425 ms.
                         c.lateEvery = 1;
                     },
                     kReadOf255,
                     {{305, "255"}, {425, "\r\n"}}},
        ExchangeCase{"theStockFirmwaresAutomaticRead",
                     [](sim::SimConfig& c) {
                         // After "++auto 1" this firmware reads by itself once the address is
                         // sent, so there is no "++read": the value comes at 102 ms, 2 ms after
                         // "PE61442".
                         c.adapterFirmware = sim::AdapterFirmware::Stock053;
                         c.replyShape = sim::ReplyShape::CrOnly;
                     },
                     {send(0, "++addr 6\r\n++auto 1\r\n"), send(100, "PE61442\r\n")},
                     {{102, "255\r"}}}),
    exchangeName);

TEST(ReplyShapeCounters, countTheShapedReplies) {
    sim::SimConfig config;
    config.replyShape = sim::ReplyShape::Split;
    // Of seven reads the third and the sixth are shaped, which makes 2.
    config.replyShapeEvery = 3;
    sim::Ar488Simulator simulator(config);
    // The index is also the time, so the reads come at 0 to 6 ms. takeDue() is not called, so the
    // count has to rise without any output being collected.
    for (int i = 0; i < 7; ++i)
        simulator.receive("PE61440\r\n++read\r\n", i);
    EXPECT_EQ(simulator.counters().repliesShaped, 2);
}

} // namespace
