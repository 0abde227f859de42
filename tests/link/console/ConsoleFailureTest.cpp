// Every way a read can fail, on simulated time: the user's words, the exit
// status, nothing written and the port closed.
#include "ConsoleFiles.h"
#include "ConsoleRig.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

using console::ExitCode;
using consoletest::ConsoleRig;
using consoletest::fileBytes;
using consoletest::imageFile;
using consoletest::makeFile;

// A read with neither --address nor --quick, so it has to search the bus for the instrument first
// and takes the full, paced time.
QStringList readTo(const QString& output, const QString& port = ConsoleRig::devicePath()) {
    return {QStringLiteral("read"), QStringLiteral("--port"), port, QStringLiteral("-o"), output};
}

// One way to fail. configure changes the simulator's settings before the rig is built from them,
// while rewrite works on the finished rig, whose line and channel exist only then; either may be
// left empty. message holds the last lines expected on standard error, not necessarily all of
// them.
struct FailureCase {
    const char* name;
    std::function<void(sim::SimConfig&)> configure;
    std::function<void(ConsoleRig&)> rewrite;
    QString port;
    ExitCode exit;
    QStringList message;
};

class ConsoleFailure : public ::testing::TestWithParam<FailureCase> {
protected:
    QTemporaryDir directory;
};

// The same checks hold for every case: the exit status, the closing lines on standard error, an
// empty standard output, no output file and a closed port.
TEST_P(ConsoleFailure, saysWhatWentWrongInOneMessageAndWritesNothing) {
    const FailureCase& failure = GetParam();
    sim::SimConfig config;
    // Calling an empty std::function throws, so cases that leave it out are skipped over here and
    // below.
    if (failure.configure)
        failure.configure(config);
    ConsoleRig rig(config);
    if (failure.rewrite)
        failure.rewrite(rig);
    const QString output = directory.filePath(QStringLiteral("image.bin"));

    EXPECT_EQ(rig.run(readTo(output, failure.port)), failure.exit);
    const QStringList err = rig.streams.errLines();
    // Only the tail of the error output is compared, since other lines may come before it. This
    // check keeps the start position given to mid() from going negative.
    ASSERT_GE(err.size(), failure.message.size());
    EXPECT_EQ(err.mid(err.size() - failure.message.size()), failure.message);
    EXPECT_TRUE(rig.streams.out().isEmpty());
    EXPECT_FALSE(QFile::exists(output));
    EXPECT_FALSE(rig.channel.isOpen());
}

const QString kCheckIt = QStringLiteral("Please, check it and try again.");

INSTANTIATE_TEST_SUITE_P(
    Reads, ConsoleFailure,
    testing::Values(
        FailureCase{"portCannotBeOpened",
                    {},
                    {},
                    QStringLiteral("/dev/ttyNONE"),
                    ExitCode::PortNotOpened,
                    {QStringLiteral("Could not connect to serial port."),
                     QStringLiteral("Please, check settings and try again."),
                     QStringLiteral("Could not open /dev/ttyNONE: No such file or directory. "
                                    "Check that the adapter is plugged in and that --port names "
                                    "its device (ls /dev/ttyACM* /dev/ttyUSB* /dev/serial/by-id/ "
                                    "lists them).")}},
        FailureCase{"silentAdapter",
                    [](sim::SimConfig& config) { config.silent = true; },
                    {},
                    ConsoleRig::devicePath(),
                    ExitCode::NoAdapter,
                    {QStringLiteral("Could not connect with AR488."), kCheckIt}},
        // A GPS receiver on the port: a line every second, never the adapter's answer.
        FailureCase{"deviceThatKeepsTalking",
                    [](sim::SimConfig& config) { config.silent = true; },
                    [](ConsoleRig& rig) {
                        // Six hundred lines, one for each second of ten simulated minutes, are
                        // queued before the run. A wait for the adapter that began anew with each
                        // line received would not end in that time.
                        for (qint64 at = 1000; at <= 600'000; at += 1000)
                            rig.line.injectAt(at, "$GPGGA,123519,4807.038,N,01131.000,E*47\r\n");
                    },
                    ConsoleRig::devicePath(),
                    ExitCode::NoAdapter,
                    {QStringLiteral("Could not connect with AR488."), kCheckIt}},
        FailureCase{"searchFindsNoDevice",
                    [](sim::SimConfig& config) { config.transmitFailed = true; },
                    {},
                    ConsoleRig::devicePath(),
                    ExitCode::NoGpibDevice,
                    {QStringLiteral("Could not find GPIB devices"), kCheckIt}},
        FailureCase{
            "adapterCannotSearch",
            [](sim::SimConfig& config) { config.adapterFirmware = sim::AdapterFirmware::Stock051; },
            {},
            ConsoleRig::devicePath(),
            ExitCode::NoGpibDevice,
            {QStringLiteral("This adapter cannot search the GPIB bus: give the "
                            "instrument's GPIB address with --address N (1 to 30).")}},
        FailureCase{"noPositiveFirmwareVersion",
                    [](sim::SimConfig& config) { config.firmwareVersion = 0; },
                    {},
                    ConsoleRig::devicePath(),
                    ExitCode::NotA2955,
                    {QStringLiteral("Could not find 2955 device"), kCheckIt}},
        FailureCase{"silentInstrument",
                    {},
                    [](ConsoleRig& rig) { rig.channel.silenceFrom("VN"); },
                    ConsoleRig::devicePath(),
                    ExitCode::NotA2955,
                    {QStringLiteral("Could not find 2955 device"), kCheckIt}},
        FailureCase{"instrumentFallsSilentDuringTheRead",
                    {},
                    [](ConsoleRig& rig) { rig.channel.silenceFrom("PE61450"); },
                    ConsoleRig::devicePath(),
                    ExitCode::ReadFailed,
                    // The wait is told once, not at each of its catch-ups.
                    {QStringLiteral("Reading: 0 % at F00A, no value in time: waiting for the "
                                    "adapter"),
                     QStringLiteral("No value came for address F00A in 1 min: the instrument "
                                    "stopped answering.")}}),
    [](const testing::TestParamInfo<FailureCase>& test) { return test.param.name; });

// Reads that are stopped or refused for the sake of a file, on a rig with the simulator's default
// settings. A test sets its timed events on the rig before calling run, as they happen while run
// is under way.
class ConsoleStop : public ::testing::Test {
protected:
    QString path(const char* name) const { return directory.filePath(QLatin1String(name)); }

    QTemporaryDir directory;
    ConsoleRig rig;
};

// An interrupt does not cut a pass in half: the pass under way still asks for its value, and then
// the port is closed without a file being written.
TEST_F(ConsoleStop, ctrlCDuringTheReadEndsThePassUnderWayClosesThePortAndWritesNothing) {
    // Well into the read, which starts about a second in.
    constexpr std::chrono::seconds kInterruptAt{20};
    rig.interruptAt(kInterruptAt);
    const QString output = path("image.bin");

    EXPECT_EQ(rig.run(readTo(output)), ExitCode::Interrupted);
    EXPECT_FALSE(QFile::exists(output));
    EXPECT_FALSE(rig.channel.isOpen());
    EXPECT_EQ(rig.streams.errLines().last(), QStringLiteral("Interrupted."));
    // The pass under way was finished: its value asked for, nothing after it.
    EXPECT_TRUE(rig.wire().endsWith("++read \r\n"));
    // These two bounds show that the interrupt fell inside the read, neither before it had got
    // going nor after its last address.
    EXPECT_GT(rig.passes(), 10);
    EXPECT_LT(rig.passes(), image::kImageSize);
    // Stopped within the pass that was under way.
    const std::chrono::milliseconds stopped{rig.scheduler.now()};
    // The limit is the moment of the interrupt plus two passes: the one under way and one more as
    // margin.
    EXPECT_LT(stopped, kInterruptAt + 2 * console::ReadProgress::kPassTime);
}

// The taken name is the second of two outputs, so the test also shows that all names are checked
// before any work starts: the free one, new.bin, is not created either.
TEST_F(ConsoleStop, anOutputFileThatExistsIsRefusedBeforeThePortIsOpened) {
    const QString taken = path("taken.csv");
    ASSERT_TRUE(makeFile(taken, "someone else's"));
    EXPECT_EQ(rig.run({QStringLiteral("read"), QStringLiteral("--port"), ConsoleRig::devicePath(),
                       QStringLiteral("-o"), path("new.bin"), QStringLiteral("-o"), taken}),
              ExitCode::FileExists);
    EXPECT_EQ(rig.streams.errLines(),
              QStringList{taken + QStringLiteral(": File already exists. Cannot overwrite.")});
    // The attempts are looked at, not just whether the port is open now, because a port opened and
    // closed again would pass the weaker check.
    EXPECT_TRUE(rig.line.openAttempts().isEmpty());
    EXPECT_EQ(fileBytes(taken), QByteArray("someone else's"));
    EXPECT_FALSE(QFile::exists(path("new.bin")));
}

// The extension chooses the form of the file, and .txt stands for none, so the read is refused at
// the start and not after minutes of reading.
TEST_F(ConsoleStop, aNameWithoutAFormIsAUsageErrorBeforeThePortIsOpened) {
    EXPECT_EQ(rig.run(readTo(path("image.txt"))), ExitCode::Usage);
    EXPECT_TRUE(rig.line.openAttempts().isEmpty());
}

// At the start both names are free, so the early check passes; the clash shows only when the files
// are written. One refused file must not cost the user the other, since the values have already
// been read.
TEST_F(ConsoleStop, aFileThatAppearsDuringTheReadIsLeftAloneAndTheOthersAreWritten) {
    const QString appearing = path("appearing.bin");
    const QString other = path("other.hex");
    // A little over three minutes into the read of eight and a half.
    constexpr std::chrono::seconds kAppearsAt{200};
    // The action runs inside run() and holds the path by reference, so the path has to outlive
    // that call.
    rig.at(kAppearsAt, [&] { makeFile(appearing, "someone else's"); });

    // The exit status reports the refused file even though the other one was saved.
    EXPECT_EQ(rig.run({QStringLiteral("read"), QStringLiteral("--port"), ConsoleRig::devicePath(),
                       QStringLiteral("-o"), appearing, QStringLiteral("-o"), other}),
              ExitCode::FileExists);
    EXPECT_EQ(fileBytes(appearing), QByteArray("someone else's"));
    EXPECT_EQ(fileBytes(other), imageFile(other, rig.instrumentImage()));
    EXPECT_TRUE(rig.streams.errLines().contains(
        appearing + QStringLiteral(": File already exists. Cannot overwrite.")));
    // Standard output names the saved file alone; the refused one is told on standard error.
    EXPECT_EQ(rig.streams.outLines(), QStringList{QStringLiteral("Saved ") + other});
}

} // namespace
