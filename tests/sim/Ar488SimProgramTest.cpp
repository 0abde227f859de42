/*
 * Runs the ar488-sim program as a child process and checks it from outside: by the device it
 * prints, the bytes it answers there, its exit codes and its text output. SimProgram starts it and
 * takes the first line of standard output as the device path; SlavePort then opens that path,
 * writes adapter commands and collects the replies. Runs that end by themselves go through
 * runToEnd(), which hands back the exit code and both outputs. Tables of arguments, requests and
 * expected answers feed the parameterised tests. A port can be opened once the path has been read,
 * and signals are sent while the program is still running.
 */
#include "SimImage.h"

#include "ByteArrayPrinter.h"
#include "CountingImage.h"
#include "SlavePort.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <poll.h>

namespace {

// The answer to ++ver when no firmware is chosen and with --firmware 0.53. It is also what ++ver
// real still gives when --version-line has replaced the text of ++ver.
const QByteArray kVersionAnswer = "AR488 GPIB controller, ver. 0.53.04, 13/04/2025\r\n";
const QByteArray kVersion051 = "AR488 GPIB controller, ver. 0.51.09, 20/06/2022\r\n";
const QByteArray kVersionPrologix = "Prologix GPIB-USB Controller version 6.107\r\n";
// QProcess takes its time-outs as int milliseconds, so the patience of SlavePort is converted once
// here. The chrono conversion compiles only where no fraction of a millisecond can be lost.
constexpr int kPatienceMs = std::chrono::milliseconds(SlavePort::kPatience).count();

// ar488-sim as a person starts it; stopped with SIGTERM like from a shell.
class SimProgram {
public:
    // Blocks until the program has printed its device path, so a test may open device() right
    // after construction. Nothing is thrown when the start fails: with nothing printed, device()
    // stays empty, and a test that depends on it has to check that itself.
    explicit SimProgram(const QStringList& arguments) {
        m_process.start(QStringLiteral(AR488_SIM_PATH), arguments);
        if (!m_process.waitForStarted(kPatienceMs))
            return;
        // waitForReadyRead() may return with just part of a line, so the loop goes on until a
        // whole line is there. It also ends when the program stops running or when nothing new
        // comes within the patience; otherwise a program that fails early would hang the test.
        while (!m_process.canReadLine() && m_process.state() == QProcess::Running)
            if (!m_process.waitForReadyRead(kPatienceMs))
                break;
        // readLine() keeps the line end, which would otherwise become part of the path that the
        // tests open and compare.
        m_device = QString::fromLocal8Bit(m_process.readLine()).trimmed();
    }

    ~SimProgram() {
        // A test that never calls terminate(), or that leaves early through a failed ASSERT, still
        // has a running child here. It is killed outright and waited for, so that it does not
        // outlive the test. This way gives the program no chance to clean up, so tests about its
        // ending must call terminate().
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(kPatienceMs);
        }
    }

    QString device() const { return m_device; }
    // Lets a test send SIGUSR1 or SIGUSR2 itself. Ask for it while the program runs, because
    // QProcess reports 0 when there is no process.
    qint64 pid() const { return m_process.processId(); }

    // The exit code after SIGTERM, or -1 when it did not end normally.
    int terminate() {
        ::kill(static_cast<pid_t>(m_process.processId()), SIGTERM);
        // The order matters: exitStatus() tells about this run only once the process has finished.
        // A program that does not handle SIGTERM is ended by the signal, which QProcess reports as
        // a crash, so a result of 0 also shows that the signal was handled.
        if (!m_process.waitForFinished(kPatienceMs) ||
            m_process.exitStatus() != QProcess::NormalExit)
            return -1;
        return m_process.exitCode();
    }

private:
    QProcess m_process;
    QString m_device;
};

// What a run left behind. The -1 is no code that a test here expects, so a run that failed to
// start, hung or crashed fails the comparison with 0, 1 or 2.
struct Finished {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// For runs that end by themselves: --help and refused arguments.
Finished runToEnd(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral(AR488_SIM_PATH), arguments);
    // A program that should have refused its arguments but started serving instead runs into this
    // time-out. The empty result then carries exit code -1, and the QProcess destructor kills the
    // child on return.
    if (!process.waitForFinished(kPatienceMs) || process.exitStatus() != QProcess::NormalExit)
        return {};
    // Both channels are read after the end; QProcess has buffered them during the wait, so the
    // child cannot block on a full pipe.
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

TEST(Ar488SimProgram, printsADeviceThatAnswersAndEndsCleanlyOnSigterm) {
    // The fixed seed makes the image predictable: the test builds the same one with
    // sim::generateImage(7) and compares a cell.
    SimProgram program({QStringLiteral("--seed"), QStringLiteral("7")});
    ASSERT_TRUE(program.device().startsWith(QStringLiteral("/dev/")))
        << program.device().toStdString();
    {
        // The port lives in its own block so that it is closed before SIGTERM is sent, and the
        // exit code is that of a program with no client attached.
        SlavePort port(program.device());
        ASSERT_TRUE(port.isOpen());
        ASSERT_TRUE(port.write("\r++ver\r\n"));
        EXPECT_EQ(port.readLines(1), kVersionAnswer);
        ASSERT_TRUE(port.write("PE61440\r\n++read \r\n"));
        const QByteArray image = sim::generateImage(7);
        // PE61440 asks for the first EEPROM byte, since 61440 is 0xF000. The cast is needed
        // because char may be signed: a cell holding 200 would otherwise be expected as -56.
        EXPECT_EQ(port.readLines(1),
                  QByteArray::number(static_cast<unsigned char>(image[0])) + "\r\n");
    }
    EXPECT_EQ(program.terminate(), 0);
}

TEST(Ar488SimProgram, linksAStableNameToTheDeviceAndRemovesItAtTheEnd) {
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("ttyAR488"));
    SimProgram program({QStringLiteral("--link"), link});
    ASSERT_FALSE(program.device().isEmpty());
    // The link must lead to the very device that was printed. Opening the port through the link
    // afterwards shows that the name also works for a client.
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), program.device());
    {
        SlavePort port(link);
        ASSERT_TRUE(port.write("++fndl\r\n"));
        EXPECT_EQ(port.readLines(1), "6\r\n");
    }
    EXPECT_EQ(program.terminate(), 0);
    // QFileInfo::exists() follows links and is false for one whose target is gone. The device goes
    // away with the program, so a link left behind would dangle; isSymLink() is what notices it.
    EXPECT_FALSE(QFileInfo::exists(link) || QFileInfo(link).isSymLink());
}

bool writeImage(const QString& path, const QByteArray& image) {
    QFile file(path);
    // A short write counts as failure too. The file is flushed and closed when it goes out of
    // scope, so a program started after the call reads the complete image.
    return file.open(QIODevice::WriteOnly) && file.write(image) == image.size();
}

TEST(Ar488SimProgram, takesItsImageFromAFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("eeprom.bin"));
    QByteArray image = sim::generateImage(99);
    // The last of the 2048 cells, read below as PE63487 because 61440 + 2047 = 63487. The value
    // lies above 127, so the answer also shows that bytes are printed unsigned.
    image[2047] = char(200);
    ASSERT_TRUE(writeImage(path, image));

    SimProgram program({QStringLiteral("--image"), path});
    SlavePort port(program.device());
    ASSERT_TRUE(port.write("PE63487\r\n++read\r\n"));
    EXPECT_EQ(port.readLines(1), "200\r\n");
}

// One run of the program: its arguments, the bytes written to the port and the whole output
// expected back. The name becomes part of the test name, so GoogleTest needs it to be unique
// within its table and made of letters and digits. An empty answer means that the program must
// stay silent.
struct FlagCase {
    const char* name;
    QStringList arguments;
    QByteArray request;
    QByteArray answer;
};

// Plays the cases whose expected answers end in \r\n, which lets the test count lines to know how
// much to read.
class Ar488SimFlags : public testing::TestWithParam<FlagCase> {};

// Long enough for any answer that should not have come (they come within
// milliseconds); not a timing check.
constexpr auto kQuiet = std::chrono::milliseconds(300);

TEST_P(Ar488SimFlags, reachTheSimulatedAdapter) {
    SimProgram program(GetParam().arguments);
    SlavePort port(program.device());
    ASSERT_TRUE(port.isOpen());
    ASSERT_TRUE(port.write(GetParam().request));
    // The number of lines to wait for comes from the expected answer: "Transmit failed!\r\n\r\n"
    // counts as two. For an empty answer it is zero, and the quiet period after it is what shows
    // the silence.
    EXPECT_EQ(port.readLines(GetParam().answer.count("\r\n")), GetParam().answer);
    EXPECT_EQ(port.readFor(kQuiet), QByteArray());
}

// Several requests go on after the fault to show how far it reaches. With --drop-every 1 the
// EEPROM reply is lost, yet ++fndl still gets its 6, so that fault spares other answers. With
// --stop-after 1 the garbled first reply counts as a read, and then even ++fndl stays unanswered.
// The reset of 60000 ms outlasts the test, so the version query falls into it and is swallowed.
// With --absent the search fails aloud, while the read after VN brings nothing.
INSTANTIATE_TEST_SUITE_P(
    Switches, Ar488SimFlags,
    testing::Values(FlagCase{"address",
                             {QStringLiteral("--address"), QStringLiteral("17")},
                             "++fndl\r\n",
                             "17\r\n"},
                    FlagCase{"instrumentFirmware",
                             {QStringLiteral("--instrument-firmware"), QStringLiteral("99")},
                             "VN\r\n++read\r\n",
                             "99\r\n"},
                    FlagCase{"versionLine",
                             {QStringLiteral("--version-line"), QStringLiteral("AR488 GPIB x")},
                             "++ver\r\n",
                             "AR488 GPIB x\r\n"},
                    FlagCase{"versionLineLeavesTheRealVersion",
                             {QStringLiteral("--version-line"), QStringLiteral("AR488 GPIB x")},
                             "++ver real\r\n",
                             kVersionAnswer},
                    FlagCase{"silent", {QStringLiteral("--silent")}, "\r++ver\r\n", ""},
                    FlagCase{"split", {QStringLiteral("--split")}, "++fndl\r\n", "6\r\n"},
                    FlagCase{"transmitFailed",
                             {QStringLiteral("--transmit-failed")},
                             "++fndl\r\n",
                             "Transmit failed!\r\n"},
                    FlagCase{"dropEvery",
                             {QStringLiteral("--drop-every"), QStringLiteral("1")},
                             "PE61440\r\n++read\r\n++fndl\r\n",
                             "6\r\n"},
                    FlagCase{"garbageEvery",
                             {QStringLiteral("--garbage-every"), QStringLiteral("1")},
                             "PE61440\r\n++read\r\n",
                             "ERR\r\n"},
                    FlagCase{"stopAfter",
                             {QStringLiteral("--stop-after"), QStringLiteral("1"),
                              QStringLiteral("--garbage-every"), QStringLiteral("1")},
                             "PE61440\r\n++read\r\n++fndl\r\n",
                             "ERR\r\n"},
                    FlagCase{"resetOnOpen",
                             {QStringLiteral("--reset-ms"), QStringLiteral("60000")},
                             "\r++ver\r\n",
                             ""},
                    FlagCase{"absentWithOriginalFirmware",
                             {QStringLiteral("--absent")},
                             "++fndl\r\nVN\r\n++read\r\n",
                             "Transmit failed!\r\n"}),
    [](const testing::TestParamInfo<FlagCase>& test) { return test.param.name; });

// The stock firmware reads the instrument after each command ("++auto 1"); a
// 50 ms read time-out keeps the waits short.
const QByteArray kAutoReadShortTimeOut = "++addr 6\r\n++auto 1\r\n++read_tmo_ms 50\r\n";

// In replyDelay the instrument needs 80 ms and a read gives up after 50. The automatic read after
// VN ends empty, ++ver is answered, and the second read, lasting until about 100 ms, gets the 213;
// the delay must therefore lie between one and two time-outs. With the instrument set to once, the
// automatic read uses up the reply and ++read finds none. In instrumentEoi, 33 is the code of "!",
// which the adapter adds after the reply; ++ver follows so that the output ends with a line end
// again.
INSTANTIATE_TEST_SUITE_P(
    Personalities, Ar488SimFlags,
    testing::Values(
        FlagCase{"firmware053",
                 {QStringLiteral("--firmware"), QStringLiteral("0.53")},
                 "++fndl\r\n++bogus\r\n",
                 "Missing parameter\r\nUnrecognized command\r\n"},
        FlagCase{"firmware051",
                 {QStringLiteral("--firmware"), QStringLiteral("0.51")},
                 "++ver\r\n++fndl all\r\n",
                 kVersion051 + "Unrecognized command\r\n"},
        FlagCase{"firmwareOriginal",
                 {QStringLiteral("--firmware"), QStringLiteral("original")},
                 "++fndl\r\n",
                 "6\r\n"},
        FlagCase{"instrumentRepeat",
                 {QStringLiteral("--firmware"), QStringLiteral("0.53")},
                 kAutoReadShortTimeOut + "VN\r\n++read\r\n++ver\r\n",
                 "213\r\n213\r\n" + kVersionAnswer},
        FlagCase{"instrumentOnce",
                 {QStringLiteral("--firmware"), QStringLiteral("0.53"),
                  QStringLiteral("--instrument"), QStringLiteral("once")},
                 kAutoReadShortTimeOut + "VN\r\n++read\r\n++ver\r\n",
                 "213\r\n" + kVersionAnswer},
        FlagCase{"replyDelay",
                 {QStringLiteral("--firmware"), QStringLiteral("0.53"),
                  QStringLiteral("--reply-delay-ms"), QStringLiteral("80")},
                 kAutoReadShortTimeOut + "VN\r\n++ver\r\n++read\r\n",
                 kVersionAnswer + "213\r\n"},
        FlagCase{"listeners",
                 {QStringLiteral("--firmware"), QStringLiteral("0.53"),
                  QStringLiteral("--listeners"), QStringLiteral("12,20")},
                 "++fndl all\r\n",
                 "6,12,20\r\n"},
        FlagCase{"absent",
                 {QStringLiteral("--firmware"), QStringLiteral("0.53"), QStringLiteral("--absent")},
                 "++read_tmo_ms 50\r\n++fndl 6\r\n",
                 "Transmit failed!\r\n\r\n"},
        FlagCase{"firmwarePrologix",
                 {QStringLiteral("--firmware"), QStringLiteral("prologix")},
                 "++ver\r\n++ver real\r\n++fndl\r\n",
                 kVersionPrologix},
        FlagCase{"prologixVersionLine",
                 {QStringLiteral("--firmware"), QStringLiteral("prologix"),
                  QStringLiteral("--version-line"), QStringLiteral("GPIB-USB Version 6.00")},
                 "++ver\r\n",
                 "GPIB-USB Version 6.00\r\n"},
        FlagCase{"unknownCommandUnrecognized",
                 {QStringLiteral("--firmware"), QStringLiteral("prologix"),
                  QStringLiteral("--unknown-command"), QStringLiteral("unrecognized")},
                 "++ver real\r\n",
                 "Unrecognized command\r\n"},
        FlagCase{"prologixModeDevice",
                 {QStringLiteral("--firmware"), QStringLiteral("prologix"),
                  QStringLiteral("--prologix-mode"), QStringLiteral("device")},
                 "++addr 6\r\n++auto 1\r\nVN\r\n++read 10\r\n++mode\r\n",
                 "0\r\n"},
        FlagCase{"eos",
                 {QStringLiteral("--firmware"), QStringLiteral("prologix"), QStringLiteral("--eos"),
                  QStringLiteral("3")},
                 "++addr 6\r\n++read_tmo_ms 50\r\nVN\r\n++read 10\r\n++eos\r\n",
                 "3\r\n"},
        FlagCase{"instrumentEoi",
                 {QStringLiteral("--firmware"), QStringLiteral("prologix"),
                  QStringLiteral("--instrument-eoi")},
                 "++addr 6\r\n++eot_enable 1\r\n++eot_char 33\r\nVN\r\n++read "
                 "eoi\r\n++ver\r\n",
                 "213\r\n!" + kVersionPrologix}),
    [](const testing::TestParamInfo<FlagCase>& test) { return test.param.name; });

// Kept apart from Ar488SimFlags because its test reads by size and supplies --image itself. A case
// must not give --seed, which the program refuses together with --image.
class Ar488SimValueFlags : public testing::TestWithParam<FlagCase> {};

// The answer may lack line ends (a held or shaped reply): it is read by size.
TEST_P(Ar488SimValueFlags, actOnTheCountingImage) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("counting.bin"));
    // The cases rely on a cell's value telling its offset, as offset 123 reads back as 123. A
    // wrong value then shows which cell it came from.
    ASSERT_TRUE(writeImage(path, countingImage()));
    SimProgram program(GetParam().arguments + QStringList{QStringLiteral("--image"), path});
    SlavePort port(program.device());
    ASSERT_TRUE(port.isOpen());
    ASSERT_TRUE(port.write(GetParam().request));
    const QByteArray& answer = GetParam().answer;
    // Waiting ends as soon as enough bytes are there, whatever they are, so a wrong answer of full
    // length fails at once instead of using up the patience. Surplus bytes fail either here or in
    // the quiet period below.
    EXPECT_EQ(
        port.readUntil([&](const QByteArray& bytes) { return bytes.size() >= answer.size(); }),
        answer);
    EXPECT_EQ(port.readFor(kQuiet), QByteArray());
}

// "PE" and "++read" for 0xF000 + each offset.
QByteArray reads(std::initializer_list<int> offsets) {
    // Turns offsets into complete requests in the given order, repeats included: reads({1, 1})
    // asks for PE61441 twice. The lag and flaky cases depend on that order.
    QByteArray request;
    for (const int offset : offsets)
        request += "PE" + QByteArray::number(0xF000 + offset) + "\r\n++read\r\n";
    return request;
}

// A lagging read gives the cell asked for one read earlier, or two with --lag-by 2. Lagging at
// F001-F002, the offsets 0, 1, 2, 3 give 0, 0, 1, 3: the third takes the true value of cell 1, not
// the 0 answered for it. Addresses and read numbers must both match when both are given: F001-F003
// with reads 3-5 leaves reads 3 and 4. A flip inverts the bits, so 1 becomes 254. A flaky cell
// adds 1, then 2: with F001:2 it gives 2, 3 and then its true 1.
INSTANTIATE_TEST_SUITE_P(
    Faults, Ar488SimValueFlags,
    testing::Values(FlagCase{"lagAddressesInHex",
                             {QStringLiteral("--lag-addresses"), QStringLiteral("F001-F002")},
                             reads({0, 1, 2, 3}),
                             "0\r\n0\r\n1\r\n3\r\n"},
                    FlagCase{"lagAddressesInDecimal",
                             {QStringLiteral("--lag-addresses"), QStringLiteral("61441-61442")},
                             reads({0, 1, 2, 3}),
                             "0\r\n0\r\n1\r\n3\r\n"},
                    FlagCase{"lagAddressesInLowerCaseAndSingle",
                             {QStringLiteral("--lag-addresses"), QStringLiteral("f001,F003")},
                             reads({0, 1, 2, 3}),
                             "0\r\n0\r\n2\r\n2\r\n"},
                    FlagCase{"lagReadsAList",
                             {QStringLiteral("--lag-reads"), QStringLiteral("2,4-5")},
                             reads({0, 1, 2, 3, 4}),
                             "0\r\n0\r\n2\r\n2\r\n3\r\n"},
                    FlagCase{"lagAddressesAndReads",
                             {QStringLiteral("--lag-addresses"), QStringLiteral("F001-F003"),
                              QStringLiteral("--lag-reads"), QStringLiteral("3-5")},
                             reads({0, 1, 2, 3, 4}),
                             "0\r\n1\r\n1\r\n2\r\n4\r\n"},
                    FlagCase{"lagByTwo",
                             {QStringLiteral("--lag-by"), QStringLiteral("2"),
                              QStringLiteral("--lag-reads"), QStringLiteral("3-4")},
                             reads({0, 1, 2, 3, 4}),
                             "0\r\n1\r\n0\r\n1\r\n4\r\n"},
                    FlagCase{"lagOnTheStockFirmware",
                             {QStringLiteral("--firmware"), QStringLiteral("0.53"),
                              QStringLiteral("--lag-addresses"), QStringLiteral("F001")},
                             "++addr 6\r\n" + reads({0, 1}),
                             "0\r\n0\r\n"},
                    FlagCase{"flipWithin",
                             {QStringLiteral("--flip-within-ms"), QStringLiteral("60000")},
                             reads({1, 1}),
                             "1\r\n254\r\n"},
                    FlagCase{"flakyForSomeReads",
                             {QStringLiteral("--flaky"), QStringLiteral("F001:2")},
                             reads({1, 1, 1}),
                             "2\r\n3\r\n1\r\n"},
                    FlagCase{"flakyGivenAgainAndAlways",
                             {QStringLiteral("--flaky"), QStringLiteral("F000:1"),
                              QStringLiteral("--flaky"), QStringLiteral("61441:always")},
                             reads({0, 0, 1, 1}),
                             "1\r\n0\r\n2\r\n3\r\n"},
                    FlagCase{"flakyAsAList",
                             {QStringLiteral("--flaky"), QStringLiteral("F000:1, F001:always")},
                             reads({0, 0, 1, 1}),
                             "1\r\n0\r\n2\r\n3\r\n"},
                    FlagCase{"replyShapeAddresses",
                             {QStringLiteral("--reply-shape"), QStringLiteral("lf-only"),
                              QStringLiteral("--reply-shape-addresses"),
                              QStringLiteral("F001,61443")},
                             reads({0, 1, 2, 3}),
                             "0\r\n1\n2\r\n3\n"},
                    FlagCase{"twoLinesCr",
                             {QStringLiteral("--reply-shape"), QStringLiteral("two-lines-cr")},
                             reads({123}),
                             "12\r3\r\n"},
                    FlagCase{"twoLinesLf",
                             {QStringLiteral("--reply-shape"), QStringLiteral("two-lines-lf")},
                             reads({123}),
                             "12\n3\r\n"},
                    FlagCase{"cutUntilVersion",
                             {QStringLiteral("--reply-shape"), QStringLiteral("cut-until-version")},
                             reads({123}) + "++ver\r\n",
                             "12" + kVersionAnswer + "3\r\n"}),
    [](const testing::TestParamInfo<FlagCase>& test) { return test.param.name; });

// Counts replies instead of naming addresses: with 2, the first keeps \r\n and the second ends in
// \n alone. That is why the output is read by size and not by lines.
TEST(Ar488SimProgram, shapesEveryNthEepromReplyAsAsked) {
    SimProgram program({QStringLiteral("--seed"), QStringLiteral("11"),
                        QStringLiteral("--reply-shape"), QStringLiteral("lf-only"),
                        QStringLiteral("--reply-shape-every"), QStringLiteral("2")});
    SlavePort port(program.device());
    ASSERT_TRUE(port.write("PE61440\r\n++read\r\nPE61441\r\n++read\r\n"));
    const QByteArray image = sim::generateImage(11);
    // The values come from the seed and may have one to three digits, so the length to wait for is
    // worked out from the image and not written down.
    const QByteArray expected = QByteArray::number(static_cast<unsigned char>(image[0])) + "\r\n" +
                                QByteArray::number(static_cast<unsigned char>(image[1])) + "\n";
    EXPECT_EQ(
        port.readUntil([&](const QByteArray& bytes) { return bytes.size() >= expected.size(); }),
        expected);
}

TEST(Ar488SimProgram, floodsOnSigusr1) {
    SimProgram program({QStringLiteral("--flood-bytes"), QStringLiteral("5000")});
    SlavePort port(program.device());
    ASSERT_TRUE(port.write("++fndl\r\n"));
    // The answered search shows that the program is up and the port connected before the signal
    // goes out.
    ASSERT_EQ(port.readLines(1), "6\r\n");
    ::kill(static_cast<pid_t>(program.pid()), SIGUSR1);
    // Noise has no lines and no contents known here, so just its amount is checked. Together with
    // the quiet period this pins it to exactly 5000 bytes, neither cut short nor followed by more.
    EXPECT_EQ(port.readUntil([](const QByteArray& bytes) { return bytes.size() >= 5000; }).size(),
              5000);
    EXPECT_EQ(port.readFor(kQuiet), QByteArray());
}

TEST(Ar488SimProgram, vanishesOnSigusr2) {
    SimProgram program({});
    SlavePort port(program.device());
    ASSERT_TRUE(port.write("++fndl\r\n"));
    ASSERT_EQ(port.readLines(1), "6\r\n");
    ::kill(static_cast<pid_t>(program.pid()), SIGUSR2);
    // The hang-up is what a client sees when the other side of the terminal is gone. The bit is
    // masked out because poll() may report other events along with it.
    EXPECT_TRUE(port.waitForEvents() & POLLHUP);
    // Losing the device on request is no error of the program, so SIGTERM must still lead to exit
    // code 0.
    EXPECT_EQ(program.terminate(), 0);
}

TEST(Ar488SimProgram, vanishesAfterTheGivenNumberOfReads) {
    SimProgram program({QStringLiteral("--vanish-after"), QStringLiteral("1")});
    SlavePort port(program.device());
    ASSERT_TRUE(port.write("PE61440\r\n++read\r\n"));
    // The reply of the last read must arrive before the device goes away. Its value is left open,
    // as the test gives neither a seed nor an image.
    EXPECT_EQ(port.readLines(1).count("\r\n"), 1);
    EXPECT_TRUE(port.waitForEvents() & POLLHUP);
    EXPECT_EQ(program.terminate(), 0);
}

TEST(Ar488SimProgram, helpDocumentsEveryFlag) {
    const Finished help = runToEnd({QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    // The two signal names stand among the flags because the help has to explain them as well. Add
    // a new option to one of these lists, or nothing here notices that its help is missing.
    for (const char* flag :
         {"--latency",    "--address",       "--firmware",    "--version-line", "--image",
          "--seed",       "--silent",        "--split",       "--split-gap",    "--transmit-failed",
          "--drop-every", "--garbage-every", "--late-every",  "--late-ms",      "--stop-after",
          "--reset-ms",   "--vanish-after",  "--flood-after", "--flood-bytes",  "--log",
          "--link",       "SIGUSR1",         "SIGUSR2"})
        EXPECT_TRUE(help.out.contains(flag)) << flag;
    for (const char* flag : {"--instrument-firmware", "--instrument", "--reply-delay-ms",
                             "--listeners", "--absent", "--reply-shape", "--reply-shape-every",
                             "--unknown-command", "--prologix-mode", "--eos", "--instrument-eoi"})
        EXPECT_TRUE(help.out.contains(flag)) << flag;
    for (const char* flag : {"--reply-shape-addresses", "--lag-addresses", "--lag-reads",
                             "--lag-by", "--flip-within-ms", "--flaky"})
        EXPECT_TRUE(help.out.contains(flag)) << flag;
    // The names each choice takes, however the lines wrap.
    const QByteArray text = help.out.simplified();
    // Each string must occur in the help exactly so, with the names in this order and a comma and
    // blank between them. Reordering the choices in the program therefore means changing them here
    // too.
    for (const char* names :
         {"original, 0.53, 0.51, prologix", "repeat, once", "silent, unrecognized",
          "controller, device",
          "plain, no-line-end, line-end-first, late-line-end, next-pass-line-end, "
          "nul-before-line-end, nul-after-line-end, lf-only, cr-only, two-replies, split, "
          "two-lines-cr, two-lines-lf, cut-until-version"})
        EXPECT_TRUE(text.contains(names)) << names;
}

TEST(Ar488SimProgram, helpListsTheExitCodesItEndsWith) {
    const Finished help = runToEnd({QStringLiteral("--help")});
    const Finished refused = runToEnd({QStringLiteral("--seed"), QStringLiteral("many")});
    // The directory does not exist, so the link cannot be made. The arguments themselves are well
    // formed, which is why this gives 1 and not the 2 of a refused argument.
    const Finished noLink =
        runToEnd({QStringLiteral("--link"), QStringLiteral("/nonexistent/ar488")});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_EQ(noLink.exitCode, 1);
    ASSERT_TRUE(help.out.contains("\nExit codes:\n"));
    // Looks for the codes that the runs really ended with, so help and behaviour are checked
    // against each other. A code must open its line after two blanks and be followed by a blank,
    // as in "\n  2 ".
    for (int code : {0, refused.exitCode, noLink.exitCode})
        EXPECT_TRUE(help.out.contains(QStringLiteral("\n  %1 ").arg(code).toLatin1())) << code;
}

struct RefusalCase {
    const char* name;
    QStringList arguments;
};

// Covers arguments where it is enough that some reason is given; Ar488SimReason checks the exact
// wording.
class Ar488SimRefusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(Ar488SimRefusal, endsWithAReasonAndNoDevice) {
    const Finished run = runToEnd(GetParam().arguments);
    EXPECT_EQ(run.exitCode, 2);
    // Whoever starts the program takes the first line of standard output for the device, as
    // SimProgram does. A refusal must therefore keep that channel empty and put its reason on
    // standard error.
    EXPECT_EQ(run.out, QByteArray());
    EXPECT_FALSE(run.err.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, Ar488SimRefusal,
    testing::Values(
        RefusalCase{"imageOfTheWrongSize",
                    {QStringLiteral("--image"), QStringLiteral("/dev/null")}},
        RefusalCase{"missingImage",
                    {QStringLiteral("--image"), QStringLiteral("/nonexistent.bin")}},
        RefusalCase{"imageAndSeed",
                    {QStringLiteral("--image"), QStringLiteral("/dev/null"),
                     QStringLiteral("--seed"), QStringLiteral("1")}},
        RefusalCase{"negativeLatency", {QStringLiteral("--latency"), QStringLiteral("-1")}},
        RefusalCase{"dropEveryZero", {QStringLiteral("--drop-every"), QStringLiteral("0")}},
        RefusalCase{"seedNotANumber", {QStringLiteral("--seed"), QStringLiteral("x")}},
        RefusalCase{"unknownFlag", {QStringLiteral("--frobnicate")}},
        RefusalCase{"unknownFirmware", {QStringLiteral("--firmware"), QStringLiteral("0.52")}},
        RefusalCase{"instrumentFirmwareAsFirmware",
                    {QStringLiteral("--firmware"), QStringLiteral("213")}},
        RefusalCase{"unknownInstrument",
                    {QStringLiteral("--instrument"), QStringLiteral("sometimes")}},
        RefusalCase{"negativeReplyDelay",
                    {QStringLiteral("--reply-delay-ms"), QStringLiteral("-1")}},
        RefusalCase{"listenerBeyond30", {QStringLiteral("--listeners"), QStringLiteral("12,31")}},
        RefusalCase{"listenerNotANumber", {QStringLiteral("--listeners"), QStringLiteral("6,x")}},
        RefusalCase{"unknownReplyShape",
                    {QStringLiteral("--reply-shape"), QStringLiteral("wobbly")}},
        RefusalCase{"replyShapeEveryZero",
                    {QStringLiteral("--reply-shape-every"), QStringLiteral("0")}},
        RefusalCase{"eosBeyond3", {QStringLiteral("--eos"), QStringLiteral("4")}},
        RefusalCase{"unknownUnknownCommandAnswer",
                    {QStringLiteral("--unknown-command"), QStringLiteral("loud")}},
        RefusalCase{"unknownPrologixMode",
                    {QStringLiteral("--prologix-mode"), QStringLiteral("listener")}},
        RefusalCase{"strayArgument", {QStringLiteral("extra")}}),
    [](const testing::TestParamInfo<RefusalCase>& test) { return test.param.name; });

// The reason is given without the program name in front and the line end behind; the test adds
// both.
struct ReasonCase {
    const char* name;
    QStringList arguments;
    QByteArray reason;
};

class Ar488SimReason : public testing::TestWithParam<ReasonCase> {};

TEST_P(Ar488SimReason, isGivenForARefusedFault) {
    const Finished run = runToEnd(GetParam().arguments);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, QByteArray());
    // Compares the whole of standard error, so a second message or a stray warning fails the test
    // as much as a wrong wording does.
    EXPECT_EQ(run.err, "ar488-sim: " + GetParam().reason + "\n");
}

// Starts without a flag name because --lag-addresses and --reply-shape-addresses share it; the two
// texts below belong to one flag and begin with it. F000 is 61440 and F7FF is 63487, the first and
// last of 2048 cells.
const QByteArray kAddressesTaken = "takes EEPROM addresses from F000 to F7FF (or 61440 to 63487), "
                                   "single or as FIRST-LAST, separated by commas";
const QByteArray kReadsTaken =
    "--lag-reads takes EEPROM read counts from 1, single or as FIRST-LAST, separated by commas";
const QByteArray kFlakyTaken = "--flaky takes ADDRESS:N or ADDRESS:always, ADDRESS from F000 to "
                               "F7FF (or 61440 to 63487) and N from 1, separated by commas";

// The refused text is quoted as it was typed, the whole list even when one entry is wrong:
// "F100,G100". Limits are missed by one where possible: 61439 lies just before F000, and F800 just
// after F7FF. lagByThree also passes --lag-reads, so that the range is the complaint and not the
// missing place to lag. In flakyCellNamedTwice the cell comes once in hex and once in decimal:
// 0xF123 is 61440 + 291 = 61731, and the message names it in hex.
INSTANTIATE_TEST_SUITE_P(
    Faults, Ar488SimReason,
    testing::Values(
        ReasonCase{"lagByWithoutWhere",
                   {QStringLiteral("--lag-by"), QStringLiteral("2")},
                   "--lag-by goes with --lag-addresses or --lag-reads"},
        ReasonCase{"lagByThree",
                   {QStringLiteral("--lag-by"), QStringLiteral("3"), QStringLiteral("--lag-reads"),
                    QStringLiteral("1")},
                   "--lag-by takes a whole number from 1 to 2, not \"3\""},
        ReasonCase{"lagAddressPastTheEeprom",
                   {QStringLiteral("--lag-addresses"), QStringLiteral("F000-F800")},
                   "--lag-addresses " + kAddressesTaken + ", not \"F000-F800\""},
        ReasonCase{"lagAddressBeforeTheEepromInDecimal",
                   {QStringLiteral("--lag-addresses"), QStringLiteral("61439")},
                   "--lag-addresses " + kAddressesTaken + ", not \"61439\""},
        ReasonCase{"lagAddressesBackwards",
                   {QStringLiteral("--lag-addresses"), QStringLiteral("F100-F0FF")},
                   "--lag-addresses " + kAddressesTaken + ", not \"F100-F0FF\""},
        ReasonCase{"lagAddressNotANumber",
                   {QStringLiteral("--lag-addresses"), QStringLiteral("F100,G100")},
                   "--lag-addresses " + kAddressesTaken + ", not \"F100,G100\""},
        ReasonCase{"lagReadZero",
                   {QStringLiteral("--lag-reads"), QStringLiteral("0-3")},
                   kReadsTaken + ", not \"0-3\""},
        ReasonCase{"lagReadsWithThreeEnds",
                   {QStringLiteral("--lag-reads"), QStringLiteral("1-2-3")},
                   kReadsTaken + ", not \"1-2-3\""},
        ReasonCase{"lagReadsEmpty",
                   {QStringLiteral("--lag-reads"), QStringLiteral("")},
                   kReadsTaken + ", not \"\""},
        ReasonCase{"flipWithinNegative",
                   {QStringLiteral("--flip-within-ms"), QStringLiteral("-1")},
                   "--flip-within-ms takes a whole number from 0 to 86400000, not \"-1\""},
        ReasonCase{"flakyWithoutReads",
                   {QStringLiteral("--flaky"), QStringLiteral("F123")},
                   kFlakyTaken + ", not \"F123\""},
        ReasonCase{"flakyForNoRead",
                   {QStringLiteral("--flaky"), QStringLiteral("F123:0")},
                   kFlakyTaken + ", not \"F123:0\""},
        ReasonCase{"flakySometimes",
                   {QStringLiteral("--flaky"), QStringLiteral("F123:sometimes")},
                   kFlakyTaken + ", not \"F123:sometimes\""},
        ReasonCase{"flakyCellNamedTwice",
                   {QStringLiteral("--flaky"), QStringLiteral("F123:3"), QStringLiteral("--flaky"),
                    QStringLiteral("61731:always")},
                   "--flaky names F123 twice"},
        ReasonCase{"replyShapeAddressPastTheEeprom",
                   {QStringLiteral("--reply-shape-addresses"), QStringLiteral("F000,F800")},
                   "--reply-shape-addresses " + kAddressesTaken + ", not \"F000,F800\""}),
    [](const testing::TestParamInfo<ReasonCase>& test) { return test.param.name; });

} // namespace
