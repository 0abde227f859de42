// The adapters people own, on simulated time: the stock AR488 firmware, the
// firmware the program was first written for, old stock firmware that cannot
// search, an AR488 whose owner changed its version text, and Prologix
// controllers and compatibles: probe tells what the program makes of each,
// and read --quick reads each exactly.
#include "ConsoleFiles.h"
#include "ConsoleRig.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using console::ExitCode;
using consoletest::ConsoleRig;
using consoletest::fileBytes;
using consoletest::imageFile;

const QByteArray kPrologixText = "Prologix GPIB-USB Controller version 6.107";

struct Bench {
    const char* name;
    sim::AdapterFirmware firmware;
    sim::SecondRead instrument;
    // What the adapter answers its version query with; its own when empty.
    QByteArray versionLine;
    // It can search the bus.
    bool searches;
    // probe's lines on standard output, without --address where it searches.
    QStringList probed;
};

sim::SimConfig configOf(const Bench& bench) {
    sim::SimConfig config;
    config.adapterFirmware = bench.firmware;
    config.secondRead = bench.instrument;
    if (!bench.versionLine.isEmpty())
        config.versionLine = bench.versionLine;
    return config;
}

const QString kAddressGiven = QStringLiteral("Search: not made, --address 6 given.");
const QString kFirmware = QStringLiteral("Firmware version: 213");
const QString kRepeats =
    QStringLiteral("Read again without a new command, the instrument repeats its last reply.");
const QString kSaysNothing =
    QStringLiteral("Read again without a new command, the instrument says nothing.");
const QString kProlixAdapter =
    QStringLiteral("Adapter: a Prologix GPIB-USB controller or a compatible (no search: give the "
                   "address), answering \"%1\"");

const Bench kBenches[] = {
    {"stock053Repeating",
     sim::AdapterFirmware::Stock053,
     sim::SecondRead::Repeat,
     {},
     true,
     {QStringLiteral("Adapter: AR488, stock firmware 0.52.17 or later (its search lists the "
                     "listeners)"),
      QStringLiteral("Search: found 6."), kFirmware, kRepeats}},
    {"stock053Once",
     sim::AdapterFirmware::Stock053,
     sim::SecondRead::Once,
     {},
     true,
     {QStringLiteral("Adapter: AR488, stock firmware 0.52.17 or later (its search lists the "
                     "listeners)"),
      QStringLiteral("Search: found 6."), kFirmware, kSaysNothing}},
    {"original",
     sim::AdapterFirmware::Original,
     sim::SecondRead::Repeat,
     {},
     true,
     {QStringLiteral("Adapter: AR488 (firmware that answers a bare search with the instrument's "
                     "address, or not searched with)"),
      QStringLiteral("Search: found 6."), kFirmware, kSaysNothing}},
    {"stock051",
     sim::AdapterFirmware::Stock051,
     sim::SecondRead::Once,
     {},
     false,
     {QStringLiteral("Adapter: AR488, stock firmware before 0.52.17 (no search: give the "
                     "address)")}},
    {"prologix",
     sim::AdapterFirmware::Prologix,
     sim::SecondRead::Once,
     {},
     false,
     {kProlixAdapter.arg(QString::fromLatin1(kPrologixText))}},
    {"aCompatibleController",
     sim::AdapterFirmware::Prologix,
     sim::SecondRead::Once,
     "GPIB-USB Version 6.00",
     false,
     {kProlixAdapter.arg(QStringLiteral("GPIB-USB Version 6.00"))}},
    {"anAr488AnsweringAsAPrologix",
     sim::AdapterFirmware::Stock053,
     sim::SecondRead::Once,
     kPrologixText,
     true,
     {QStringLiteral("Adapter: AR488, stock firmware 0.52.17 or later (its search lists the "
                     "listeners), whose version text reads \"%1\"")
          .arg(QString::fromLatin1(kPrologixText)),
      QStringLiteral("Search: found 6."), kFirmware, kSaysNothing}},
};

class Adapters : public ::testing::TestWithParam<Bench> {
protected:
    static QStringList withPort(QStringList arguments) {
        arguments.insert(1, QStringLiteral("--port"));
        arguments.insert(2, ConsoleRig::devicePath());
        return arguments;
    }
    // probe's lines but its reply times, which the simulator's answer times set.
    static QStringList withoutReplyTimes(const QStringList& lines) {
        QStringList kept;
        for (const QString& line : lines) {
            if (!line.startsWith(QStringLiteral("Replies: 20 asks, median ")))
                kept.append(line);
        }
        return kept;
    }

    QTemporaryDir directory;
};

TEST_P(Adapters, probeTellsWhatTheProgramMakesOfTheBench) {
    ConsoleRig rig(configOf(GetParam()));
    const ExitCode code = rig.run(withPort({QStringLiteral("probe")}));
    EXPECT_EQ(code, GetParam().searches ? ExitCode::Success : ExitCode::NoGpibDevice);
    EXPECT_EQ(withoutReplyTimes(rig.streams.outLines()), GetParam().probed);
    // Nothing of the EEPROM beyond its first twenty addresses is asked, and
    // nothing is written.
    EXPECT_LE(rig.passes(), GetParam().searches ? 20 : 0);
    EXPECT_FALSE(rig.wire().contains("++savecfg 1"));
}

TEST_P(Adapters, probeWithTheAddressTimesTheRepliesOfEveryAdapter) {
    ConsoleRig rig(configOf(GetParam()));
    ASSERT_EQ(rig.run(withPort(
                  {QStringLiteral("probe"), QStringLiteral("--address"), QStringLiteral("6")})),
              ExitCode::Success);
    const QStringList out = rig.streams.outLines();
    ASSERT_EQ(out.size(), 5);
    EXPECT_EQ(out[1], kAddressGiven);
    EXPECT_TRUE(out[3].startsWith(QStringLiteral("Replies: 20 asks, median ")))
        << out[3].toStdString();
    EXPECT_EQ(rig.passes(), 20);
}

TEST_P(Adapters, aQuickReadGivesTheInstrumentsImage) {
    ConsoleRig rig(configOf(GetParam()));
    const QString output = directory.filePath(QStringLiteral("image.bin"));
    ASSERT_EQ(rig.run(withPort({QStringLiteral("read"), QStringLiteral("--quick"),
                                QStringLiteral("--address"), QStringLiteral("6"),
                                QStringLiteral("-o"), output})),
              ExitCode::Success)
        << rig.streams.errLines().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(fileBytes(output), imageFile(output, rig.instrumentImage()));
}

INSTANTIATE_TEST_SUITE_P(Benches, Adapters, ::testing::ValuesIn(kBenches),
                         [](const ::testing::TestParamInfo<Bench>& test) {
                             return test.param.name;
                         });

TEST(AdaptersThatCannotSearch, endAReadWithoutTheAddressAtOnceAskingForIt) {
    for (const Bench& bench : kBenches) {
        if (bench.searches)
            continue;
        SCOPED_TRACE(bench.name);
        ConsoleRig rig(configOf(bench));
        QTemporaryDir directory;
        const QString output = directory.filePath(QStringLiteral("image.bin"));
        EXPECT_EQ(rig.run({QStringLiteral("read"), QStringLiteral("--port"),
                           ConsoleRig::devicePath(), QStringLiteral("-o"), output}),
                  ExitCode::NoGpibDevice);
        EXPECT_EQ(rig.passes(), 0);
        EXPECT_EQ(rig.streams.errLines().last(),
                  QStringLiteral("This adapter cannot search the GPIB bus: give the instrument's "
                                 "GPIB address with --address N (1 to 30)."));
    }
}

// A Prologix keeps its settings in its EEPROM while saving is on: the program
// turns it off before anything else, so that no setting of its is written,
// and fetches every reply with "++read 10", never with a plain "++read" that
// would hold the adapter for its whole time-out.
TEST(PrologixController, isSetUpWithoutWritingItsEepromAndNeverReadsPlainly) {
    sim::SimConfig config;
    config.adapterFirmware = sim::AdapterFirmware::Prologix;
    ConsoleRig rig(config);
    QTemporaryDir directory;
    const QString output = directory.filePath(QStringLiteral("image.hex"));
    ASSERT_EQ(rig.run({QStringLiteral("read"), QStringLiteral("--port"), ConsoleRig::devicePath(),
                       QStringLiteral("--quick"), QStringLiteral("--address"), QStringLiteral("6"),
                       QStringLiteral("-o"), output}),
              ExitCode::Success);
    EXPECT_EQ(rig.adapter.counters().configWrites, 0);
    const QByteArray wire = rig.wire();
    EXPECT_TRUE(wire.contains("++ver real\r\n++savecfg 0\r\n++mode 1\r\n++auto 0\r\n++eos 0\r\n"
                              "++read_tmo_ms 100\r\n"));
    for (const QByteArray& line : wire.split('\n'))
        EXPECT_NE(line.trimmed(), QByteArray("++read"));
    EXPECT_TRUE(wire.contains("PE61440\r\n++read 10\r\n"));
}

} // namespace
