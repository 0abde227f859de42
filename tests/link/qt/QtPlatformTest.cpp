// The Qt side of the link on a real pseudo-terminal: the serial line, the
// timer and the event dispatch.
#include "PseudoTerminal.h"
#include "QtIntervalTimer.h"
#include "QtRuntime.h"
#include "QtSerialChannel.h"
#include "TestWaits.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

namespace {

using namespace std::chrono_literals;
using guitest::processCpuTime;
using guitest::PseudoTerminal;

// Generous: the tests wait for events that come within milliseconds.
constexpr std::chrono::seconds kPatience{5};

// The condition is called repeatedly and may do work of its own: several tests collect newly
// arrived bytes in it, so it has to add to what it already holds.
bool processUntil(const std::function<bool()>& done) {
    return guitest::waitUntil(done, kPatience);
}
constexpr std::chrono::milliseconds kWriteStall{500};
// The user and group "nobody" on Debian.
constexpr uid_t kNobody = 65534;

// Runs the event loop until `done` holds; false when it never did.

TEST(QtSerialChannel, opensAPseudoTerminalAlthoughItHasNoModemLines) {
    PseudoTerminal terminal;
    ASSERT_TRUE(terminal.isValid());
    QtSerialChannel channel;
    EXPECT_TRUE(channel.open(terminal.slavePath())) << channel.lastOpenError().toStdString();
    EXPECT_TRUE(channel.isOpen());
    channel.close();
    EXPECT_FALSE(channel.isOpen());
}

TEST(QtSerialChannel, opensExclusivelyAndCallsASecondOpenBusy) {
    PseudoTerminal terminal;
    ASSERT_TRUE(terminal.isValid());
    QtSerialChannel first;
    QtSerialChannel second;
    ASSERT_TRUE(first.open(terminal.slavePath()));
    EXPECT_FALSE(second.open(terminal.slavePath()));
    EXPECT_FALSE(second.isOpen());
    // Only the start is compared, because more text follows the system's reason here. For a
    // missing device the reason stands alone and is compared whole.
    EXPECT_TRUE(second.lastOpenError().startsWith(QStringLiteral("Device or resource busy. ")))
        << second.lastOpenError().toStdString();
    // Closing the first channel has to release its hold on the device, and the refused attempt
    // must leave the second object fit to open the same path.
    first.close();
    EXPECT_TRUE(second.open(terminal.slavePath()));
}

// Opens `path` in a child process running as the unprivileged user "nobody";
// the reason for a failure, or "opened".
QString openAsNobody(const QString& path) {
    int report[2];
    if (pipe(report) != 0)
        return QStringLiteral("no pipe");
    // The child leaves through _exit, so it neither returns into the test runner nor flushes
    // output buffers copied from the parent.
    const pid_t child = fork();
    if (child == 0) {
        ::close(report[0]);
        // Stays the reported outcome if one of the three calls below fails, so a setup problem is
        // not mistaken for a refused open.
        QByteArray outcome = "cannot drop privileges";
        // The order matters: groups and group ID are dropped while the process is still root,
        // since after setuid it may no longer change them.
        if (setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0) {
            QtSerialChannel channel;
            outcome = channel.open(path) ? QByteArray("opened") : channel.lastOpenError().toUtf8();
        }
        const ssize_t written = ::write(report[1], outcome.constData(), outcome.size());
        _exit(written == outcome.size() ? 0 : 1);
    }
    ::close(report[1]);
    QByteArray outcome;
    char buffer[256];
    ssize_t got = 0;
    // Ends at end of file, which comes only when no write end is left open. That is why the parent
    // closed its own copy first.
    while ((got = ::read(report[0], buffer, sizeof buffer)) > 0)
        outcome.append(buffer, got);
    ::close(report[0]);
    // Reaps the child after the pipe is drained, so the child cannot be stuck on a full pipe while
    // the parent waits for it.
    waitpid(child, nullptr, 0);
    return QString::fromUtf8(outcome);
}

TEST(QtSerialChannel, aDeviceTheUserMayNotOpenFailsWithPermissionDenied) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to run a child as another user";
    PseudoTerminal terminal;
    ASSERT_TRUE(terminal.isValid());
    // The device belongs to root and its group alone, as a serial port
    // belongs to root and dialout.
    ASSERT_EQ(chmod(terminal.slavePath().toLocal8Bit().constData(), 0660), 0);
    // Root passes the file mode check, so an open in this process would not be refused; the child
    // has to do it.
    const QString reason = openAsNobody(terminal.slavePath());
    EXPECT_TRUE(reason.startsWith(QStringLiteral("Permission denied. "))) << reason.toStdString();
}

TEST(QtSerialChannel, aMissingDeviceFailsWithTheSystemsReasonAndSaysNoDeviceIsThere) {
    QtSerialChannel channel;
    EXPECT_FALSE(channel.open(QStringLiteral("/dev/ttyDoesNotExist9")));
    EXPECT_FALSE(channel.isOpen());
    EXPECT_EQ(channel.lastOpenError(), QStringLiteral("No such file or directory"));
    EXPECT_TRUE(channel.lastOpenFoundNoDevice());
}

TEST(QtSerialChannel, writesTheBytesUnchangedAndReturnsOnceTheyAreTaken) {
    PseudoTerminal terminal;
    ASSERT_TRUE(terminal.isValid());
    QtSerialChannel channel;
    ASSERT_TRUE(channel.open(terminal.slavePath()));
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(static_cast<char>(i));
    // With all 256 byte values the data includes NUL, CR, LF and the flow control characters,
    // which a port not in raw mode could translate or swallow. Eight command bytes and 256 more
    // make 264.
    const QByteArray sent = QByteArrayLiteral("\r++ver\r\n") + all;
    EXPECT_TRUE(channel.write(sent, kWriteStall));
    QByteArray received;
    EXPECT_TRUE(processUntil([&] {
        received += terminal.takeReceived();
        return received.size() >= sent.size();
    }));
    EXPECT_EQ(received, sent);
}

TEST(QtSerialChannel, readsWhatArrivedInPiecesOfAtMostTheAskedSize) {
    PseudoTerminal terminal;
    ASSERT_TRUE(terminal.isValid());
    QtSerialChannel channel;
    ASSERT_TRUE(channel.open(terminal.slavePath()));
    QByteArray sent(5000, 'x');
    // Because 7 is odd, the pattern repeats only every 256 bytes, so a lost or swapped stretch
    // shows up in the comparison.
    for (int i = 0; i < sent.size(); ++i)
        sent[i] = static_cast<char>(i * 7);
    terminal.send(sent);

    QByteArray received;
    // 5000 bytes in pieces of at most 2048 need at least three reads.
    EXPECT_TRUE(processUntil([&] {
        const QByteArray piece = channel.readAvailable(2048);
        EXPECT_LE(piece.size(), 2048);
        received += piece;
        return received.size() >= sent.size();
    }));
    EXPECT_EQ(received, sent);
    EXPECT_TRUE(channel.readAvailable(2048).isEmpty());
}

TEST(QtSerialChannel, discardsWhatWaitedBeforeTheOpen) {
    PseudoTerminal terminal;
    ASSERT_TRUE(terminal.isValid());
    // Ends in the same CR LF the loop below waits for: had these bytes survived the open, they
    // would be part of what is received and the comparison would fail.
    terminal.send("stale bytes\r\n");
    QtSerialChannel channel;
    ASSERT_TRUE(channel.open(terminal.slavePath()));
    terminal.send("fresh\r\n");
    QByteArray received;
    EXPECT_TRUE(processUntil([&] {
        received += channel.readAvailable(2048);
        return received.endsWith("\r\n");
    }));
    EXPECT_EQ(received, QByteArrayLiteral("fresh\r\n"));
}

TEST(QtSerialChannel, aWriteThatNobodyTakesGivesUpAfterTheStall) {
    PseudoTerminal terminal;
    ASSERT_TRUE(terminal.isValid());
    QtSerialChannel channel;
    ASSERT_TRUE(channel.open(terminal.slavePath()));
    // Far more than the pseudo-terminal buffers while its other side reads nothing.
    EXPECT_FALSE(channel.write(QByteArray(4 * 1024 * 1024, 'z'), kWriteStall));
    // Giving up on a write is not a hang-up: the channel stays open until its owner closes it.
    EXPECT_TRUE(channel.isOpen());
}

TEST(QtSerialChannel, aVanishedDeviceGoesSilentWithoutSpinningAndStillCloses) {
    PseudoTerminal terminal;
    ASSERT_TRUE(terminal.isValid());
    const QString path = terminal.slavePath();
    QtSerialChannel channel;
    ASSERT_TRUE(channel.open(path));
    terminal.closeMaster();

    // Let the hang-up reach the port, then let the event loop idle.
    const std::chrono::milliseconds cpuBefore = processCpuTime();
    QEventLoop loop;
    QTimer::singleShot(500ms, &loop, &QEventLoop::quit);
    loop.exec();
    const std::chrono::milliseconds cpuUsed = processCpuTime() - cpuBefore;
    // A port left readable at hang-up wakes the loop at every turn: the whole
    // half second on one core.
    EXPECT_LT(cpuUsed.count(), 200);

    // After the hang-up the channel still counts as open, reads give nothing and writes fail; only
    // close() changes its state.
    EXPECT_TRUE(channel.isOpen());
    EXPECT_TRUE(channel.readAvailable(2048).isEmpty());
    EXPECT_FALSE(channel.write("++ver\r\n", kWriteStall));
    channel.close();
    EXPECT_FALSE(channel.isOpen());
}

TEST(QtIntervalTimer, ticksRepeatedlyAndNotAfterStop) {
    int ticks = 0;
    QtIntervalTimer timer(10ms, [&] { ++ticks; });
    EXPECT_FALSE(timer.isActive());
    timer.start();
    EXPECT_TRUE(timer.isActive());
    EXPECT_TRUE(processUntil([&] { return ticks >= 3; }));
    timer.stop();
    EXPECT_FALSE(timer.isActive());
    // Taken after the stop, so a tick delivered by either dispatch below fails the test. The 30 ms
    // between them would hold about three more periods of a timer still running.
    const int ticksAtStop = ticks;
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(30ms);
    QCoreApplication::processEvents();
    EXPECT_EQ(ticks, ticksAtStop);
}

TEST(QtIntervalTimer, startingARunningTimerKeepsItsPeriod) {
    QtIntervalTimer timer(500ms, [] {});
    timer.start();
    const auto slept = 100ms;
    std::this_thread::sleep_for(slept);
    // At most 500 - 100 = 400 ms may remain after this second start. Oversleeping only lowers the
    // remainder, so the upper bound holds on a slow machine too.
    timer.start();
    // Restarted, it would have its whole interval to go again.
    EXPECT_LE(timer.remainingTime().count(), (500ms - slept).count());
    EXPECT_EQ(timer.interval().count(), 500);
}

TEST(QtRuntime, dispatchesEveryPendingEventAndCountsTimeForward) {
    QtRuntime runtime;
    int delivered = 0;
    // Queued calls wait in the event queue even on the same thread, so the count stays 0 until the
    // dispatch, and a single dispatch has to deliver all three.
    for (int i = 0; i < 3; ++i)
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [&] { ++delivered; }, Qt::QueuedConnection);
    runtime.dispatchPendingEvents();
    EXPECT_EQ(delivered, 3);

    // The tick count's unit.
    constexpr auto kOneTick = 1ms;
    // The unsigned difference stays right even if the 32-bit count wraps between the two readings,
    // and sleep_for lasts no less than the time asked.
    const quint32 before = runtime.tickCount();
    std::this_thread::sleep_for(kOneTick);
    EXPECT_GE(runtime.tickCount() - before, 1u);
}

} // namespace
