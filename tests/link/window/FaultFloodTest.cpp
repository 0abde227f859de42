// The adapter floods the line with 100 kB of noise at once, with the real
// window on the simulator's pseudo-terminal, and the serial channel under a
// flood that does not stop.
#include "CommPortDriver.h"
#include "FaultWindow.h"
#include "QtSerialChannel.h"
#include "TestWaits.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QTimer>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <optional>

namespace {

using guitest::kFaultPatience;
using guitest::waitUntil;

// Often enough to catch the read at the address the test waits for.
constexpr std::chrono::milliseconds kScriptStep{10};
// Well inside the 2.5 s that fifty polls of 2048 bytes take to deliver the flood.
constexpr std::chrono::milliseconds kClickDuringFlood{200};
// Delivering the flood takes fifty polls, 2.5 s; a step still not done then failed.
constexpr std::chrono::seconds kFloodPatience{8};
constexpr int kAddressesBeforeFlood = 4;
// Addresses read after the flood, to show the read goes on.
constexpr int kAddressesAfterFlood = 4;
constexpr qint64 kFloodBytes = sim::kDefaultFloodBytes;
// The fewest polls that can deliver the flood, and twice that as the most
// this test accepts: the input is taken in large bites, so it never piles up.
constexpr qint64 kFewestPolls = kFloodBytes / CommPortDriver::kMaxBlockSize;
constexpr qint64 kMostPolls = 2 * kFewestPolls;

// How long the babbling device is let send while nobody reads, and how much
// it may send at most: far more than any buffer of the channel should hold.
constexpr std::chrono::milliseconds kBabbling{500};
constexpr qint64 kBabbleLimit = 16 * 1024 * 1024;
// What the channel (32 KiB) and the system's buffer for the line (tens of
// KiB on Linux) may hold together, with room to spare.
constexpr qint64 kMostHeld = 256 * 1024;

const QString kArduino = QStringLiteral("Arduino Uno (ttyACM0)");

// The size of every received block the log shows ("@text#size"), in order.
QList<qint64> echoSizes(const QStringList& logLines) {
    static const QRegularExpression kEcho(QStringLiteral("^@.*#(\\d+)$"),
                                          QRegularExpression::DotMatchesEverythingOption);
    QList<qint64> sizes;
    for (const QString& line : logLines) {
        const QRegularExpressionMatch match = kEcho.match(line);
        if (match.hasMatch())
            sizes.append(match.captured(1).toLongLong());
    }
    return sizes;
}

qint64 sum(const QList<qint64>& sizes) {
    qint64 total = 0;
    for (qint64 size : sizes)
        total += size;
    return total;
}

class Flood : public guitest::FaultWindow {
protected:
    void SetUp() override { ports.set({kArduino}); }

    QList<qint64> echoesSinceFlood() const { return echoSizes(logLines()).mid(m_echoesBefore); }
    qint64 bytesSinceFlood() const { return sum(echoesSinceFlood()); }

    // Sends the noise and schedules a refresh while it is being delivered.
    void floodWithAClickInTheMiddle() {
        m_echoesBefore = echoSizes(logLines()).size();
        host->triggerFlood();
        QTimer::singleShot(kClickDuringFlood, [this] {
            m_deliveredAtClick = bytesSinceFlood();
            click("btnRefresh");
        });
    }

    void expectBlocksOfAtMost2048BytesAndAClickHandledMeanwhile(const QList<qint64>& sizes) {
        for (qsizetype i = 0; i < sizes.size(); ++i)
            ASSERT_LE(sizes[i], CommPortDriver::kMaxBlockSize) << "block " << i;
        EXPECT_GE(sum(sizes), kFloodBytes);
        EXPECT_LE(sizes.size(), kMostPolls);
        ASSERT_TRUE(m_deliveredAtClick);
        EXPECT_LT(*m_deliveredAtClick, kFloodBytes);
        EXPECT_EQ(find<QComboBox>("cbPorts")->count(), 1);
        EXPECT_TRUE(boxes.boxes().isEmpty());
    }

private:
    qsizetype m_echoesBefore = 0;
    std::optional<qint64> m_deliveredAtClick;
};

TEST_F(Flood, whileTheAdapterIsReadyComesInBlocksOfAtMost2048BytesAndLeavesTheLinkWorking) {
    startAdapter();
    openToAdapterReady();
    floodWithAClickInTheMiddle();
    ASSERT_TRUE(waitUntil([&] { return bytesSinceFlood() >= kFloodBytes; }, kFloodPatience));

    const QList<qint64> sizes = echoesSinceFlood();
    expectBlocksOfAtMost2048BytesAndAClickHandledMeanwhile(sizes);
    // All of the noise and nothing else: no byte lost, none delivered twice.
    EXPECT_EQ(sum(sizes), kFloodBytes);
    EXPECT_EQ(state(), LinkState::AdapterReady);
    // The line still carries the search and the identification.
    searchAndIdentify();
    EXPECT_EQ(window->link().variables().gpibAddress, sim::kDefaultGpibAddress);
    EXPECT_EQ(window->link().variables().firmwareVersion, sim::kDefaultFirmwareVersion);
}

class FloodDuringARead : public Flood {
protected:
    // Reads until the flood has been delivered and the read has gone on past
    // it, then closes the port; returns the sizes of the blocks since the flood.
    QList<qint64> readThroughAFlood() {
        startAdapter();
        openToAdapterReady();
        searchAndIdentify();
        QList<qint64> sizes;
        QTimer script;
        QObject::connect(&script, &QTimer::timeout, [&] {
            if (m_readAtFlood < 0) {
                if (addressesRead() < kAddressesBeforeFlood)
                    return;
                m_readAtFlood = addressesRead();
                floodWithAClickInTheMiddle();
                return;
            }
            if (bytesSinceFlood() < kFloodBytes ||
                addressesRead() < m_readAtFlood + kAddressesAfterFlood)
                return;
            script.stop();
            // Close clears the log: take the sizes first.
            sizes = echoesSinceFlood();
            click("btnOpen"); // enabled by the refresh
        });
        script.start(kScriptStep);
        click("btnRead");
        EXPECT_EQ(state(), LinkState::Idle);
        return sizes;
    }

    int m_readAtFlood = -1;
};

TEST_F(FloodDuringARead, comesInBlocksOfAtMost2048BytesAndTheReadGoesOn) {
    const QList<qint64> sizes = readThroughAFlood();
    expectBlocksOfAtMost2048BytesAndAClickHandledMeanwhile(sizes);
    EXPECT_GE(addressesRead(), m_readAtFlood + kAddressesAfterFlood);
}

// Noise is no value: a line of it holds control characters or is too long
// for a number, so the addresses read around the flood keep the instrument's bytes.
TEST_F(FloodDuringARead, storesOnlyTheInstrumentsBytes) {
    readThroughAFlood();
    expectImageRead(addressesRead());
}

// A device that never stops sending: the test holds the master side of a
// pseudo-terminal and writes a counting pattern into it as fast as it is taken.
class BabblingDevice {
public:
    BabblingDevice() {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
            return;
        m_slavePath = QString::fromLocal8Bit(::ptsname(m_master));
    }
    ~BabblingDevice() {
        if (m_master >= 0)
            ::close(m_master);
    }
    BabblingDevice(const BabblingDevice&) = delete;
    BabblingDevice& operator=(const BabblingDevice&) = delete;

    QString slavePath() const { return m_slavePath; }
    // Writes on from where the last write stopped, until the line takes no more.
    void babble() {
        char chunk[4096];
        for (;;) {
            for (std::size_t i = 0; i < sizeof chunk; ++i)
                chunk[i] = patternByte(m_sent + static_cast<qint64>(i));
            const ssize_t written = ::write(m_master, chunk, sizeof chunk);
            if (written <= 0)
                return;
            m_sent += written;
        }
    }
    qint64 sent() const { return m_sent; }
    static char patternByte(qint64 position) { return static_cast<char>(position % 251); }

private:
    int m_master = -1;
    QString m_slavePath;
    qint64 m_sent = 0;
};

TEST(FloodedChannel, holdsABoundedAmountWhileNobodyReadsAndDeliversEveryByteInOrder) {
    BabblingDevice device;
    ASSERT_FALSE(device.slavePath().isEmpty());
    QtSerialChannel channel;
    ASSERT_TRUE(channel.open(device.slavePath()));

    // The event loop runs, the device sends all it can, nobody reads.
    const auto until = std::chrono::steady_clock::now() + kBabbling;
    while (std::chrono::steady_clock::now() < until && device.sent() < kBabbleLimit) {
        device.babble();
        QCoreApplication::processEvents();
    }
    const qint64 taken = device.sent();
    EXPECT_LT(taken, kMostHeld);

    QByteArray received;
    ASSERT_TRUE(waitUntil(
        [&] {
            received += channel.readAvailable(CommPortDriver::kMaxBlockSize);
            return received.size() >= taken;
        },
        kFaultPatience));
    ASSERT_EQ(received.size(), taken);
    for (qint64 i = 0; i < taken; ++i)
        ASSERT_EQ(received[i], BabblingDevice::patternByte(i)) << "byte " << i;
}

} // namespace
