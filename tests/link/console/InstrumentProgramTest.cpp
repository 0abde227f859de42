// The real program against the simulated adapter on a pseudo-terminal, in
// real time: the short ways a command with the instrument ends. Whole reads
// run on simulated time (ConsoleReadTest, ConsoleVerifyTest).
#include "ConsoleFiles.h"
#include "ExitCode.h"
#include "ProgramRun.h"
#include "PtyHost.h"
#include "QtSerialChannel.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <memory>
#include <thread>

namespace {

using console::ExitCode;
using consoletest::fileBytes;
using consoletest::makeFile;
using consoletest::ProgramRun;

// How often the test looks whether the read has got far enough.
constexpr std::chrono::milliseconds kLook{20};
// Passes read before Ctrl+C: the read is well under way.
constexpr int kPassesBeforeInterrupt = 4;

// Runs the real program against a simulated adapter that the test itself hosts on a
// pseudo-terminal. The fixture's startSimulator creates the host, readTo builds a read command for
// its port, and a ProgramRun carries it out. Afterwards the exit code, standard error and the
// output files show what the program did, while the host's counters and chunk log show what
// reached the adapter. The simulator has to be started before readTo is called, because the port's
// path comes from the host.
int code(ExitCode exit) {
    return static_cast<int>(exit);
}

class InstrumentProgram : public ::testing::Test {
protected:
    // The host logs its chunks into the fixture's directory, where a test can read them back after
    // the run. A test that needs special behaviour fills in the config first, as it is moved into
    // the host here.
    void startSimulator(sim::SimConfig config = {}) {
        host = std::make_unique<sim::PtyHost>(std::move(config), chunkLogPath());
        QString error;
        ASSERT_TRUE(host->start(&error)) << error.toStdString();
    }
    QString path(const char* name) const { return directory.filePath(QLatin1String(name)); }
    QString chunkLogPath() const { return path("chunks.log"); }
    QStringList readTo(const QString& output) const {
        return {QStringLiteral("read"), QStringLiteral("--port"), host->slavePath(),
                QStringLiteral("-o"), output};
    }

    QTemporaryDir directory;
    // Declared after the directory and so destroyed before it: the host is gone by the time the
    // folder with its chunk log is deleted. It stays null in a test that starts no simulator.
    std::unique_ptr<sim::PtyHost> host;
};

struct FailureCase {
    const char* name;
    // A plain function pointer is enough, because the lambdas in the list below capture nothing.
    void (*configure)(sim::SimConfig&);
    QStringList extraArguments;
    ExitCode exit;
    QString message;
};

// The parameter comes in through WithParamInterface because InstrumentProgram already derives from
// Test; TestWithParam would bring in a second Test base.
class InstrumentProgramFailure : public InstrumentProgram,
                                 public ::testing::WithParamInterface<FailureCase> {};

TEST_P(InstrumentProgramFailure, endsWithTheWindowsWordsItsExitCodeAndNoFile) {
    sim::SimConfig config;
    GetParam().configure(config);
    startSimulator(config);
    const QString output = path("image.bin");
    ProgramRun run(readTo(output) + GetParam().extraArguments);
    EXPECT_EQ(run.exitCode(), code(GetParam().exit));
    // Only the last two lines are compared, so whatever the program reports on its way to the
    // failure does not matter here.
    EXPECT_EQ(run.errLines().mid(run.errLines().size() - 2),
              QStringList({GetParam().message, QStringLiteral("Please, check it and try again.")}))
        << run.err().toStdString();
    EXPECT_TRUE(run.out().isEmpty());
    EXPECT_FALSE(QFile::exists(output));
}

INSTANTIATE_TEST_SUITE_P(
    Instrument, InstrumentProgramFailure,
    testing::Values(FailureCase{"noAdapterAnswer",
                                [](sim::SimConfig& config) { config.silent = true; },
                                {},
                                ExitCode::NoAdapter,
                                QStringLiteral("Could not connect with AR488.")},
                    // A GPS receiver on the port: it talks every second and never answers.
                    FailureCase{"deviceThatKeepsTalking",
                                [](sim::SimConfig& config) {
                                    config.chatterEvery = std::chrono::milliseconds(1000);
                                },
                                {},
                                ExitCode::NoAdapter,
                                QStringLiteral("Could not connect with AR488.")},
                    FailureCase{"noDeviceFound",
                                [](sim::SimConfig& config) { config.instrumentPresent = false; },
                                {},
                                ExitCode::NoGpibDevice,
                                QStringLiteral("Could not find GPIB devices")},
                    // The address given leads past the search to a device that stays silent.
                    FailureCase{"silentInstrumentIsNoA2955",
                                [](sim::SimConfig& config) { config.instrumentPresent = false; },
                                {QStringLiteral("--address"), QStringLiteral("6")},
                                ExitCode::NotA2955,
                                QStringLiteral("Could not find 2955 device")}),
    [](const testing::TestParamInfo<FailureCase>& test) { return test.param.name; });

TEST_F(InstrumentProgram, aPortThatCannotBeOpenedSaysSoAndWhy) {
    const QString missing = path("no-such-port");
    const QString output = path("image.bin");
    // The command is spelt out because readTo takes the port from the host, and this test has
    // none.
    ProgramRun run(
        {QStringLiteral("read"), QStringLiteral("--port"), missing, QStringLiteral("-o"), output});
    EXPECT_EQ(run.exitCode(), code(ExitCode::PortNotOpened));
    const QStringList err = run.errLines();
    ASSERT_EQ(err.size(), 3) << run.err().toStdString();
    EXPECT_EQ(err.mid(0, 2),
              QStringList({QStringLiteral("Could not connect to serial port."),
                           QStringLiteral("Please, check settings and try again.")}));
    // Only the start is fixed: the reason after the colon is left open, but the path must be
    // named.
    EXPECT_TRUE(err[2].startsWith(QStringLiteral("Could not open ") + missing + ": "));
    EXPECT_FALSE(QFile::exists(output));
}

TEST_F(InstrumentProgram, anExistingOutputFileIsRefusedBeforeThePortIsOpened) {
    startSimulator();
    const QString taken = path("taken.hex");
    ASSERT_TRUE(makeFile(taken, "someone else's"));
    ProgramRun run(readTo(taken));
    EXPECT_EQ(run.exitCode(), code(ExitCode::FileExists));
    EXPECT_EQ(run.errLines(),
              QStringList{taken + QStringLiteral(": File already exists. Cannot overwrite.")});
    EXPECT_EQ(fileBytes(taken), QByteArray("someone else's"));
    // The simulator never heard a byte.
    EXPECT_EQ(host->counters().commands, 0);
}

// A missing folder is found before the instrument is asked for anything, so no time goes into a
// read that could not be saved. The exit code is the same SaveFailed that a failed write gives.
TEST_F(InstrumentProgram, anOutputFolderThatIsNotThereIsRefusedBeforeThePortIsOpened) {
    startSimulator();
    const QString output = path("no/such/folder/a.bin");
    ProgramRun run(readTo(output));
    EXPECT_EQ(run.exitCode(), code(ExitCode::SaveFailed));
    EXPECT_EQ(run.errLines(),
              QStringList{output + QStringLiteral(": the folder ") + path("no/such/folder") +
                          QStringLiteral(" does not exist.")});
    // The simulator never heard a byte.
    EXPECT_EQ(host->counters().commands, 0);
}

TEST_F(InstrumentProgram, ctrlCMidReadFinishesThePassWritesNothingAndExits130) {
    startSimulator();
    const QString output = path("image.csv");
    ProgramRun run(readTo(output));
    // Bounds the wait below, so a read that never gets going cannot hang the test. The signal is
    // sent even after the time has run out, and the check for at least 4 reads then fails.
    const QDeadlineTimer patience(ProgramRun::kPatience);
    while (host->counters().eepromReads < kPassesBeforeInterrupt && !patience.hasExpired())
        std::this_thread::sleep_for(kLook);
    ::kill(static_cast<pid_t>(run.pid()), SIGINT);

    EXPECT_EQ(run.exitCode(), code(ExitCode::Interrupted));
    EXPECT_EQ(run.errLines().last(), QStringLiteral("Interrupted."));
    EXPECT_FALSE(QFile::exists(output));
    // Taken after the program has ended, so the count is final. From 4 up to 2047 reads means that
    // the signal came in the middle of the first pass over the addresses.
    const int reads = host->counters().eepromReads;
    EXPECT_GE(reads, kPassesBeforeInterrupt);
    EXPECT_LT(reads, image::kImageSize);
    // The pass under way asked for its value; nothing came after it.
    const QList<QByteArray> chunks = fileBytes(chunkLogPath()).trimmed().split('\n');
    // The log has one chunk a line with its control characters escaped, so the pattern looks for a
    // backslash and a letter, not for a real line end. The text was trimmed before the split;
    // otherwise its closing line end would make the last entry empty.
    EXPECT_TRUE(chunks.last().endsWith("++read \\r\\n")) << chunks.last().toStdString();
    // The port was given back.
    QtSerialChannel other;
    EXPECT_TRUE(other.open(host->slavePath()));
}

// The stock firmware's measured timings, an instrument that has nothing more
// to send when read again: the quick read waits out nothing.
TEST_F(InstrumentProgram, aQuickReadWritesTheInstrumentsImageVerifiedInEveryForm) {
    sim::SimConfig config;
    config.adapterFirmware = sim::AdapterFirmware::Stock053;
    config.secondRead = sim::SecondRead::Once;
    startSimulator(config);
    const QStringList outputs{path("quick.bin"), path("quick.hex"), path("quick.csv")};
    // Built by hand, since readTo knows one output only. The option -o is repeated for each file,
    // so a single read has to fill all three forms.
    QStringList arguments{QStringLiteral("read"), QStringLiteral("--quick"),
                          QStringLiteral("--port"), host->slavePath()};
    for (const QString& output : outputs)
        arguments << QStringLiteral("-o") << output;
    QElapsedTimer took;
    took.start();
    ProgramRun run(arguments);
    ASSERT_EQ(run.exitCode(), code(ExitCode::Success)) << run.err().toStdString();
    RecordProperty("quickReadMs", static_cast<int>(took.elapsed()));
    std::printf("read --quick through the stock firmware on a pty: %lld ms\n",
                static_cast<long long>(took.elapsed()));

    // The expected values come from the image the simulator served, so all three files are held
    // against the source itself and not merely against each other.
    const image::EepromImage instrument = consoletest::eepromImageOf(host->image());
    for (const QString& output : outputs)
        EXPECT_EQ(fileBytes(output), consoletest::imageFile(output, instrument))
            << output.toStdString();
    EXPECT_TRUE(run.errLines().contains(
        QStringLiteral("Verified: every address gave the same value twice.")));
    // Each address asked twice, and the few asks of the check of the replies.
    EXPECT_GE(host->counters().eepromReads, 2 * image::kImageSize);
    // Two passes over 2048 addresses make 4096 reads, and fewer than 64 more are allowed. A third
    // full pass would bring 6144, so this bound also shows that two passes were enough.
    EXPECT_LT(host->counters().eepromReads, 2 * image::kImageSize + 64);
}

} // namespace
