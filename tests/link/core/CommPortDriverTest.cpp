/*
 * Checks a serial driver that a timer polls, in simulated time, so arrival and delivery times are
 * exact to the millisecond. Bytes injected into the simulated channel wait there until a poll
 * hands them to the fixture's callback, which records them with the clock. The tests open the
 * port, schedule arrivals at absolute times, run the scheduler and then compare the recorded
 * blocks or the bytes written to the wire. Connect has to come before the polls that matter, since
 * opening discards what was waiting.
 */
#include "CommPortDriver.h"
#include "Ar488Simulator.h"
#include "SimScheduler.h"
#include "SimTimer.h"
#include "SimulatedChannel.h"
#include "WaitPumping.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

const QString kDevice = QStringLiteral("/dev/ttyUSB0");

struct Delivery {
    qint64 time;
    QByteArray bytes;
};

// The driver over a line on which the test alone decides what arrives.
class CommPortDriverTest : public ::testing::Test {
protected:
    CommPortDriverTest() {
        // Driver and timer need each other: the timer's callback calls the driver, and the driver
        // starts and stops the timer. The link is made here, once both members exist.
        driver.attachPollTimer(poll);
        driver.setOnReceiveData([this](const char* data, quint32 size) {
            // The bytes are copied, so a record stays valid whatever the driver does with its
            // buffer afterwards.
            deliveries.append({scheduler.now(), QByteArray(data, static_cast<qsizetype>(size))});
            if (whileHandling)
                whileHandling();
        });
        driver.setPortName(kDevice);
    }

    static sim::SimConfig silent() {
        sim::SimConfig config;
        config.silent = true;
        return config;
    }

    // Declaration order matters: the channel takes the scheduler and adapter, the driver takes the
    // channel, and the timer takes the scheduler, so each must be built before its user.
    SimScheduler scheduler;
    sim::Ar488Simulator adapter{silent()};
    SimulatedChannel channel{scheduler, adapter, kDevice};
    CommPortDriver driver{channel, QStringLiteral("/dev/ttyS1")};
    SimTimer poll{scheduler, CommPortDriver::kPollInterval.count(), [this] { driver.poll(); }};
    QList<Delivery> deliveries;
    std::function<void()> whileHandling;
};

TEST_F(CommPortDriverTest, deliversWhatArrivedBetweenPollsAsOneBlockAtTheNextPoll) {
    ASSERT_TRUE(driver.Connect());
    channel.injectAt(10, "AR488 ");
    channel.injectAt(30, "GPIB\r\n");
    channel.injectAt(60, "5\r\n");
    scheduler.runFor(200);
    ASSERT_EQ(deliveries.size(), 2);
    EXPECT_EQ(deliveries[0].time, 50);
    EXPECT_EQ(deliveries[0].bytes, QByteArray("AR488 GPIB\r\n"));
    EXPECT_EQ(deliveries[1].time, 100);
    EXPECT_EQ(deliveries[1].bytes, QByteArray("5\r\n"));
}

TEST_F(CommPortDriverTest, cutsAFloodIntoBlocksOfAtMost2048Bytes) {
    ASSERT_TRUE(driver.Connect());
    QByteArray flood(5000, 'x');
    // The pattern repeats after 26 bytes and 2048 is no multiple of 26, so the second block starts
    // with 'u' (2048 % 26 = 20). A lost, repeated or swapped block would therefore show in the
    // joined text.
    for (int i = 0; i < flood.size(); ++i)
        flood[i] = static_cast<char>('a' + i % 26);
    channel.injectAt(1, flood);
    scheduler.runFor(200);
    ASSERT_EQ(deliveries.size(), 3);
    EXPECT_EQ(deliveries[0].bytes.size(), 2048);
    EXPECT_EQ(deliveries[1].bytes.size(), 2048);
    EXPECT_EQ(deliveries[2].bytes.size(), 904);
    EXPECT_EQ(deliveries[0].bytes + deliveries[1].bytes + deliveries[2].bytes, flood);
}

TEST_F(CommPortDriverTest, neverEntersTheHandlerAgainWhileItPauses) {
    ASSERT_TRUE(driver.Connect());
    channel.injectAt(10, "first");
    channel.injectAt(70, "second");
    channel.injectAt(130, "third");
    // The first block's handler pauses 200 ms; the polls due meanwhile are skipped.
    whileHandling = [this] {
        whileHandling = nullptr;
        WaitPumping(scheduler, 200);
    };
    // The handler starts at the 50 ms poll, so "second" and "third" both arrive during its pause
    // and wait to be delivered together.
    scheduler.runFor(400);
    ASSERT_EQ(deliveries.size(), 2);
    EXPECT_EQ(deliveries[0].bytes, QByteArray("first"));
    EXPECT_EQ(deliveries[1].bytes, QByteArray("secondthird"));
    // Not before the first poll after the handler returned (at 251).
    EXPECT_EQ(deliveries[1].time, 300);
}

TEST_F(CommPortDriverTest, deliversNothingAfterDisconnect) {
    ASSERT_TRUE(driver.Connect());
    channel.injectAt(10, "late");
    // Stops short of the first poll at 50 ms, so "late" is still waiting in the channel when the
    // port closes.
    scheduler.runFor(20);
    driver.Disconnect();
    scheduler.runFor(200);
    EXPECT_TRUE(deliveries.isEmpty());
    EXPECT_FALSE(driver.Connected());
    EXPECT_FALSE(poll.isActive());
}

TEST_F(CommPortDriverTest, writesNothingWhileClosed) {
    EXPECT_FALSE(driver.SendString("++ver\r\n"));
    ASSERT_TRUE(driver.Connect());
    EXPECT_TRUE(driver.SendString("++ver\r\n"));
    driver.Disconnect();
    driver.SendString("++fndl\r\n");
    EXPECT_EQ(channel.wire(), QByteArray("++ver\r\n"));
}

TEST_F(CommPortDriverTest, keepsItsPortNameWhileOpenAndConnectingTwiceChangesNothing) {
    ASSERT_TRUE(driver.Connect());
    driver.setPortName(QStringLiteral("/dev/ttyACM9"));
    EXPECT_EQ(driver.portName(), kDevice);
    EXPECT_TRUE(driver.Connect());
    EXPECT_EQ(channel.openAttempts().size(), 1);
    driver.Disconnect();
    driver.setPortName(QStringLiteral("/dev/ttyACM9"));
    EXPECT_EQ(driver.portName(), QStringLiteral("/dev/ttyACM9"));
    // The channel was built for kDevice, so opening under the other name fails.
    EXPECT_FALSE(driver.Connect());
    EXPECT_FALSE(driver.Connected());
}

TEST_F(CommPortDriverTest, discardsWhatWaitedBeforeTheOpen) {
    channel.injectAt(0, "stale");
    scheduler.runFor(10);
    ASSERT_TRUE(driver.Connect());
    channel.injectAt(20, "fresh");
    scheduler.runFor(100);
    ASSERT_EQ(deliveries.size(), 1);
    EXPECT_EQ(deliveries[0].bytes, QByteArray("fresh"));
}

} // namespace
