/*
 * Runs a PtyHost on a real pseudo-terminal and talks to it as the program would, through a
 * SlavePort opened on slavePath(). Answers come back asynchronously, so they are awaited by
 * content and not by a guessed delay. The fixture owns the host, while a test's SlavePort is a
 * local and so is closed before the fixture's host is destroyed. Besides plain exchanges, the
 * tests cover reopening, reset, logging, hang-up, flood, start and stop, and idle processor use.
 */
#include "PtyHost.h"

#include "ByteArrayPrinter.h"
#include "SlavePort.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

#include <cerrno>
#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

const QByteArray kVersionAnswer = "AR488 GPIB controller, ver. 0.53.04, 13/04/2025\r\n";

// Without the cast a byte above 127 would print as negative where char is signed: 171 would come
// out as "-85".
QByteArray decimalLine(const QByteArray& image, int index) {
    return QByteArray::number(static_cast<unsigned char>(image[index])) + "\r\n";
}

// Waits, within SlavePort::kPatience, until the host's counters satisfy `done`.
bool waitForCounters(const sim::PtyHost& host,
                     const std::function<bool(const sim::SimCounters&)>& done) {
    const auto end = std::chrono::steady_clock::now() + SlavePort::kPatience;
    while (!done(host.counters())) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

class PtyHostTest : public testing::Test {
protected:
    // ASSERT_TRUE needs a function returning void. On failure it leaves startHost() only; the
    // calling test carries on.
    void startHost(const sim::SimConfig& config = {}, const QString& logPath = {}) {
        m_host = std::make_unique<sim::PtyHost>(config, logPath);
        QString error;
        ASSERT_TRUE(m_host->start(&error)) << error.toStdString();
    }

    std::unique_ptr<sim::PtyHost> m_host;
};

TEST_F(PtyHostTest, answersTheVersionQueryOnTheSlave) {
    startHost();
    SlavePort port(m_host->slavePath());
    ASSERT_TRUE(port.isOpen());
    ASSERT_TRUE(port.write("\r++ver\r\n"));
    EXPECT_EQ(port.readLines(1), kVersionAnswer);
}

TEST_F(PtyHostTest, answersEepromReadsFromItsImage) {
    sim::SimConfig config;
    config.image = sim::generateImage(11);
    startHost(config);
    ASSERT_EQ(m_host->image(), config.image);
    SlavePort port(m_host->slavePath());
    // 61440 is 0xF000, the first byte of the image, and 63487 is 61440 + 2047, the last of its
    // 2048 bytes, so both ends of the range are read.
    ASSERT_TRUE(port.write("PE61440\r\n++read \r\n"));
    EXPECT_EQ(port.readLines(1), decimalLine(config.image, 0));
    ASSERT_TRUE(port.write("PE63487\r\n++read \r\n"));
    EXPECT_EQ(port.readLines(1), decimalLine(config.image, 2047));
}

TEST_F(PtyHostTest, seesThePortClosedAndOpenedAgain) {
    startHost();
    {
        SlavePort port(m_host->slavePath());
        ASSERT_TRUE(port.write("++fndl\r\n"));
        EXPECT_EQ(port.readLines(1), "6\r\n");
    }
    SlavePort again(m_host->slavePath());
    ASSERT_TRUE(again.isOpen());
    ASSERT_TRUE(again.write("++fndl\r\n"));
    EXPECT_EQ(again.readLines(1), "6\r\n");
}

TEST_F(PtyHostTest, resetOnOpenSwallowsEarlyBytesAndAnswersLaterOnes) {
    // As long as an Arduino's bootloader, and long enough that the early bytes
    // surely fall inside it.
    constexpr auto kReset = 1500ms;
    sim::SimConfig config;
    config.resetOnOpen = kReset;
    startHost(config);
    SlavePort port(m_host->slavePath());
    ASSERT_TRUE(port.write("\r++ver\r\n"));
    // "\r++ver\r\n" is 1 + 5 + 2 = 8 bytes. Waiting for the count shows that the host took them in
    // during the reset; bytes left in the terminal could still be answered afterwards.
    EXPECT_TRUE(
        waitForCounters(*m_host, [](const sim::SimCounters& c) { return c.bytesIgnored == 8; }));
    // The reset began before the bytes were counted as ignored, so 1700 ms from here outlasts it.
    EXPECT_EQ(port.readFor(kReset + 200ms), QByteArray());
    ASSERT_TRUE(port.write("\r++ver\r\n"));
    EXPECT_EQ(port.readLines(1), kVersionAnswer);
}

TEST_F(PtyHostTest, logsOneStampedLinePerReceivedChunk) {
    QTemporaryDir dir;
    const QString logPath = dir.filePath(QStringLiteral("chunks.log"));
    startHost({}, logPath);
    SlavePort port(m_host->slavePath());
    // Each chunk is answered before the next is written, so none are joined.
    const QList<QByteArray> chunks = {"\r++ver\r\n", "VN\r\n++read\r\n", "PE61440\r\n++read \r\n"};
    for (const QByteArray& chunk : chunks) {
        ASSERT_TRUE(port.write(chunk));
        EXPECT_EQ(port.readLines(1).count("\r\n"), 1);
    }

    // The host is still running, so this relies on each line having reached the file by the time
    // its chunk was answered.
    QFile file(logPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    // Three lines give four pieces, the last one empty. The chunks hold line feeds themselves, so
    // a raw one in the log would also upset the count.
    ASSERT_EQ(lines.size(), chunks.size() + 1) << "one line per chunk, each ended by LF";
    EXPECT_EQ(lines.last(), QByteArray());
    const QRegularExpression stamped(QStringLiteral("^(\\d+\\.\\d{3}) (.*)$"));
    // Lies below any stamp the pattern can match, so a first stamp of 0.000 passes. Chunks of the
    // same millisecond may share a stamp.
    double previous = -1;
    for (int i = 0; i < chunks.size(); ++i) {
        const auto match = stamped.match(QString::fromLatin1(lines[i]));
        ASSERT_TRUE(match.hasMatch()) << lines[i].toStdString();
        EXPECT_EQ(match.captured(2).toLatin1(), sim::ChunkLog::escape(chunks[i]));
        const double stamp = match.captured(1).toDouble();
        EXPECT_GE(stamp, previous);
        previous = stamp;
    }
}

TEST_F(PtyHostTest, vanishingHangsUpTheSlave) {
    startHost();
    SlavePort port(m_host->slavePath());
    ASSERT_TRUE(port.write("++fndl\r\n"));
    ASSERT_EQ(port.readLines(1), "6\r\n");
    m_host->vanish();
    // poll() reports POLLHUP unasked, so waitForEvents() returns it although it requests POLLIN
    // alone.
    EXPECT_TRUE(port.waitForEvents() & POLLHUP);
    // Cleared so that the EIO below cannot be left over from an earlier call.
    errno = 0;
    EXPECT_EQ(::write(port.fd(), "++ver\r\n", 7), -1);
    EXPECT_EQ(errno, EIO);
}

TEST_F(PtyHostTest, vanishesAfterAnsweringTheGivenNumberOfReads) {
    sim::SimConfig config;
    config.vanishAfterReads = 2;
    startHost(config);
    SlavePort port(m_host->slavePath());
    ASSERT_TRUE(port.write("PE61440\r\n++read\r\n"));
    EXPECT_EQ(port.readLines(1), decimalLine(config.image, 0));
    ASSERT_TRUE(port.write("PE61441\r\n++read\r\n"));
    // The hang-up may arrive together with this second answer. readUntil() goes on reading while
    // POLLIN is set, so the answer is not lost to POLLHUP.
    EXPECT_EQ(port.readLines(1), decimalLine(config.image, 1));
    EXPECT_TRUE(port.waitForEvents() & POLLHUP);
}

TEST_F(PtyHostTest, floodSendsTheConfiguredAmountOfNoise) {
    sim::SimConfig config;
    config.floodBytes = 100 * 1024;
    startHost(config);
    SlavePort port(m_host->slavePath());
    ASSERT_TRUE(port.write("++fndl\r\n"));
    ASSERT_EQ(port.readLines(1), "6\r\n");
    m_host->triggerFlood();
    const QByteArray noise =
        port.readUntil([](const QByteArray& bytes) { return bytes.size() >= 100 * 1024; });
    // The wait ends at 102400 bytes or more, so surplus bytes in the last read show here; later
    // ones would spoil the exact "6\r\n" below.
    EXPECT_EQ(noise.size(), 100 * 1024);
    // The line still works after the flood.
    ASSERT_TRUE(port.write("++fndl\r\n"));
    EXPECT_EQ(port.readLines(1), "6\r\n");
}

TEST_F(PtyHostTest, namesNoDeviceBeforeStartAndRemovesItAtStop) {
    sim::PtyHost host;
    EXPECT_TRUE(host.slavePath().isEmpty());
    ASSERT_TRUE(host.start());
    const QByteArray device = QFile::encodeName(host.slavePath());
    EXPECT_EQ(::access(device.constData(), R_OK | W_OK), 0);
    host.stop();
    EXPECT_NE(::access(device.constData(), F_OK), 0);
}

TEST_F(PtyHostTest, refusesToStartWhenTheLogCannotBeWritten) {
    sim::PtyHost host({}, QStringLiteral("/nonexistent-directory/chunks.log"));
    QString error;
    EXPECT_FALSE(host.start(&error));
    EXPECT_TRUE(error.contains(QStringLiteral("/nonexistent-directory/chunks.log")));
}

// RUSAGE_SELF covers all threads of the process, so work on a thread of the host counts although
// the test thread asks. System time is added because a loop around poll() spends much of its time
// in the kernel.
double processCpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Not a speed check: a spinning thread burns the whole second, an idle one
// almost nothing, and the bound lies far from both.
TEST_F(PtyHostTest, doesNotSpinWhetherThePortIsClosedOrOpen) {
    constexpr auto kWatch = 1s;
    constexpr double kSpinningCpuSeconds = 0.3;
    startHost();
    double before = processCpuSeconds();
    std::this_thread::sleep_for(kWatch);
    EXPECT_LT(processCpuSeconds() - before, kSpinningCpuSeconds) << "port closed";

    SlavePort port(m_host->slavePath());
    ASSERT_TRUE(port.write("++fndl\r\n"));
    ASSERT_EQ(port.readLines(1), "6\r\n");
    // Measured anew, so that opening the port and the exchange do not count against the second
    // watch.
    before = processCpuSeconds();
    std::this_thread::sleep_for(kWatch);
    EXPECT_LT(processCpuSeconds() - before, kSpinningCpuSeconds) << "port open";
}

} // namespace
