// The real program against ar488-sim on a pseudo-terminal, in real time: a
// Prologix controller read at the address given and refused without one, and
// probe on every adapter firmware the simulator plays.
#include "ConsoleFiles.h"
#include "ExitCode.h"
#include "ProgramRun.h"
#include "SimImage.h"
#include "SimulatorProcess.h"
#include "SimulatorWire.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using console::ExitCode;
using consoletest::fileBytes;
using consoletest::ProgramRun;
using consoletest::SimulatorProcess;

// Not the simulator's default image: the file is what the test compares with.
constexpr quint64 kImageSeed = 7;

// Expected in two places: as it stands in the read's "Adapter:" line, and in quotes within
// kPrologix for probe.
const QString kPrologixText = QStringLiteral("Prologix GPIB-USB Controller version 6.107");
const QString kVerified = QStringLiteral("Verified: every address gave the same value twice.");
const QString kCannotSearch =
    QStringLiteral("This adapter cannot search the GPIB bus: give the instrument's GPIB address "
                   "with --address N (1 to 30).");

// ProgramRun::exitCode() gives an int, with -1 for a run that did not end normally, so the
// expected code is turned into an int to be compared with it.
int code(ExitCode exit) {
    return static_cast<int>(exit);
}

// SetUp() writes an image file, the simulator is started with that file and with a log of its
// traffic, and after the run a test compares the program's files with the image and reads wire()
// for the commands sent.
class PrologixProgram : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed assertion in SetUp() keeps the test body from running, so no test starts a
        // simulator without its image.
        ASSERT_TRUE(consoletest::makeFile(imagePath(), sim::generateImage(kImageSeed)));
    }
    QString path(const char* name) const { return directory.filePath(QLatin1String(name)); }
    QString imagePath() const { return path("eeprom.bin"); }
    QString chunkLogPath() const { return path("chunks.log"); }
    QStringList simulatorArguments() const {
        return {QStringLiteral("--firmware"), QStringLiteral("prologix"),
                QStringLiteral("--image"),    imagePath(),
                QStringLiteral("--log"),      chunkLogPath()};
    }
    // Every byte the simulator heard.
    QByteArray wire() const { return guitest::bytesInChunkLog(chunkLogPath()); }

    // Belongs to the fixture, so it outlives the simulator and the program, which are locals of
    // the test body and use files in it.
    QTemporaryDir directory;
};

// The ways to ask for a proven image at the address given.
struct ProvenRead {
    // Becomes part of the Google Test name, so it may hold only letters, digits and underscores.
    const char* name;
    QStringList options;
};

// Both entries are held to the same ending, kVerified, so --quick without --verify is expected to
// prove the image as well.
const ProvenRead kProvenReads[] = {
    {"quick", {QStringLiteral("--quick")}},
    {"quickVerify", {QStringLiteral("--quick"), QStringLiteral("--verify")}},
};

class PrologixProvenRead : public PrologixProgram,
                           public ::testing::WithParamInterface<ProvenRead> {};

TEST_P(PrologixProvenRead, atTheAddressGivenWritesTheSimulatorsImageFile) {
    // Declared before the run and so destroyed after it: if an assertion leaves the test early,
    // the program is stopped while its device is still there.
    const SimulatorProcess simulator(simulatorArguments());
    ASSERT_FALSE(simulator.device().isEmpty());
    const QStringList outputs{path("image.bin"), path("image.hex"), path("image.csv")};
    QStringList arguments{QStringLiteral("read"), QStringLiteral("--port"), simulator.device(),
                          QStringLiteral("--address"), QStringLiteral("6")};
    // One read must fill all three files, so each path gets its own -o.
    for (const QString& output : outputs)
        arguments << QStringLiteral("-o") << output;
    ProgramRun run(arguments + GetParam().options);
    // exitCode() has to come before err() and errLines(), since it is what collects the output.
    // The streamed text is evaluated only on failure, after the call.
    ASSERT_EQ(run.exitCode(), code(ExitCode::Success)) << run.err().toStdString();

    const QByteArray expected = fileBytes(imagePath());
    // Guards the conversion by eepromImageOf() below, and shows that a BIN file is as long as the
    // image itself.
    ASSERT_EQ(expected.size(), image::kImageSize);
    // Each file holds the image in its form: BIN the bytes themselves.
    EXPECT_EQ(fileBytes(outputs[0]), expected);
    for (const QString& output : outputs)
        EXPECT_EQ(fileBytes(output),
                  consoletest::imageFile(output, consoletest::eepromImageOf(expected)))
            << output.toStdString();
    const QStringList err = run.errLines();
    EXPECT_TRUE(err.contains(QStringLiteral("Adapter: ") + kPrologixText +
                             QStringLiteral(" (a Prologix controller)")))
        << run.err().toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("GPIB address: 6"))) << run.err().toStdString();
    EXPECT_EQ(err.last(), kVerified);
    // Saving its settings is turned off before any setting, and never on.
    EXPECT_EQ(wire().count("++savecfg"), 1);
    // Matched as one run of bytes with the line ends, so no other command can stand between the
    // version question, the turning off and the first setting.
    EXPECT_TRUE(wire().contains("++ver real\r\n++savecfg 0\r\n++mode 1\r\n"));
}

INSTANTIATE_TEST_SUITE_P(Reads, PrologixProvenRead, ::testing::ValuesIn(kProvenReads),
                         [](const ::testing::TestParamInfo<ProvenRead>& test) {
                             return test.param.name;
                         });

// The same simulator as in the proven reads, but without --address: the program has to recognise
// the controller, give up before any search and leave no output file.
TEST_F(PrologixProgram, aReadWithoutTheAddressEndsSayingTheAdapterCannotSearch) {
    const SimulatorProcess simulator(simulatorArguments());
    ASSERT_FALSE(simulator.device().isEmpty());
    const QString output = path("image.bin");
    ProgramRun run({QStringLiteral("read"), QStringLiteral("--port"), simulator.device(),
                    QStringLiteral("-o"), output});
    EXPECT_EQ(run.exitCode(), code(ExitCode::NoGpibDevice));
    EXPECT_EQ(run.errLines().last(), kCannotSearch) << run.err().toStdString();
    EXPECT_TRUE(run.out().isEmpty());
    EXPECT_FALSE(QFile::exists(output));
    // Nothing was searched for, nor asked of the instrument.
    EXPECT_FALSE(wire().contains("++fndl"));
    // Reads of an EEPROM address are sent as "PE" and the address, so the absence of these letters
    // shows that no value was asked for.
    EXPECT_FALSE(wire().contains("PE"));
}

// An adapter firmware, and what probe makes of it.
struct ProbedAdapter {
    // Kept apart from `firmware` because a test name cannot hold a dot: firmware "0.53" runs as
    // "stock053".
    const char* name;
    const char* firmware;
    // Only where the adapter cannot search.
    QStringList addressGiven;
    QString adapter;
    QString search;
};

const QStringList kAddress6{QStringLiteral("--address"), QStringLiteral("6")};
const QString kFound6 = QStringLiteral("Search: found 6.");
const QString kNotSearched = QStringLiteral("Search: not made, --address 6 given.");
// Covers two situations with one text: the "original" firmware, which was searched, and "0.51",
// which was given an address and so not searched.
const QString kUnsearchedAr488 =
    QStringLiteral("Adapter: AR488 (firmware that answers a bare search with the instrument's "
                   "address, or not searched with)");
const QString kListingAr488 =
    QStringLiteral("Adapter: AR488, stock firmware 0.52.17 or later (its search lists the "
                   "listeners)");
const QString kPrologix =
    QStringLiteral("Adapter: a Prologix GPIB-USB controller or a compatible (no search: give the "
                   "address), answering \"") +
    kPrologixText + QLatin1Char('"');

// The first two adapters are searched and must find 6; the last two are given address 6, and the
// search line must say that none was made.
const ProbedAdapter kProbedAdapters[] = {
    {"original", "original", {}, kUnsearchedAr488, kFound6},
    {"stock053", "0.53", {}, kListingAr488, kFound6},
    // Not searched, it does not show that it cannot search.
    {"stock051", "0.51", kAddress6, kUnsearchedAr488, kNotSearched},
    {"prologix", "prologix", kAddress6, kPrologix, kNotSearched},
};

class Probe : public ::testing::TestWithParam<ProbedAdapter> {};

TEST_P(Probe, endsWellAndNamesTheAdapterItFound) {
    // No --image here: probe's expected lines do not depend on a chosen EEPROM content.
    const SimulatorProcess simulator(
        {QStringLiteral("--firmware"), QLatin1String(GetParam().firmware)});
    ASSERT_FALSE(simulator.device().isEmpty());
    ProgramRun run(
        QStringList{QStringLiteral("probe"), QStringLiteral("--port"), simulator.device()} +
        GetParam().addressGiven);
    ASSERT_EQ(run.exitCode(), code(ExitCode::Success)) << run.err().toStdString();

    // Dropping empty parts removes the entry after the final line end, so the size counts only
    // lines with text.
    const QStringList out =
        QString::fromLocal8Bit(run.out()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Fatal on a mismatch, because the lines below are reached by index.
    ASSERT_EQ(out.size(), 5) << run.out().toStdString();
    EXPECT_EQ(out[0].toStdString(), GetParam().adapter.toStdString());
    EXPECT_EQ(out[1].toStdString(), GetParam().search.toStdString());
    EXPECT_EQ(out[2].toStdString(), "Firmware version: 213");
    // Only the start is fixed: the figures that follow are measured in real time and differ from
    // run to run.
    EXPECT_TRUE(out[3].startsWith(QStringLiteral("Replies: 20 asks, median ")))
        << out[3].toStdString();
}

INSTANTIATE_TEST_SUITE_P(Firmware, Probe, ::testing::ValuesIn(kProbedAdapters),
                         [](const ::testing::TestParamInfo<ProbedAdapter>& test) {
                             return test.param.name;
                         });

} // namespace
