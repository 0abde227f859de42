// The real window, on its real serial port, against the simulated adapter and
// instrument on a pseudo-terminal, in real time.
#include "ModalBoxWatcher.h"
#include "PtyHost.h"
#include "QtSerialChannel.h"
#include "SimulatorWire.h"
#include "TestWaits.h"
#include "WindowTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>

namespace {

using namespace std::chrono_literals;
using guitest::control;
using guitest::FakePorts;
using guitest::ModalBoxWatcher;
using guitest::processCpuTime;
using guitest::waitUntil;

// Bounds for steps that take milliseconds; a step still not done then failed.
constexpr std::chrono::seconds kPatience{5};
// The adapter time-out comes after about 5.5 s of silence.
constexpr std::chrono::seconds kTimeOutPatience{15};
// A read of this many addresses takes a couple of seconds.
constexpr int kAddressesToRead = 8;
// How long a vanished adapter is watched for a spinning processor.
constexpr std::chrono::milliseconds kVanishedWatch{1500};

// Compared with the box's text as a whole, line break included, so both must change together.
const QString kConnectFailed =
    QStringLiteral("Could not connect to serial port.\r\nPlease, check settings and try again.");
const QString kAdapterTimeOut =
    QStringLiteral("Could not connect with AR488.\r\nPlease, check it and try again.");
// Also the head of the handshake below. An adapter that misses the first query therefore shows up
// on the wire as this text twice, followed by the rest of the handshake.
const QByteArray kVersionQuery = "\r++ver\r\n";
const QByteArray kHandshake = "\r++ver\r\n++eor 2\r\n++auto 1\r\n++read_tmo_ms 100\r\n";
const QString kArduino = QStringLiteral("Arduino Uno (ttyACM0)");

// Builds the wire text of `count` paced reads. Indexes count from 0 and are moved up by the first
// address: readPasses(0, 2) asks for the first address and the one after it. The blank after
// "++read" belongs to the paced form; the identification sends "++read" without it.
QByteArray readPasses(int firstIndex, int count) {
    QByteArray wire;
    for (int i = firstIndex; i < firstIndex + count; ++i)
        wire += "PE" + QByteArray::number(image::kFirstAddress + i) + "\r\n++read \r\n";
    return wire;
}

class RealLink : public ::testing::Test {
protected:
    // Starts the simulator and puts its port in the port box, as --port does.
    void startSimulator(sim::SimConfig config = {}) {
        // The simulator logs to a file in the test's directory, and that log is the only view the
        // tests have of the bytes the window sent.
        host = std::make_unique<sim::PtyHost>(std::move(config), chunkLogPath());
        QString error;
        // Ends only this helper when it fails; the calling test goes on with a host that did not
        // start.
        ASSERT_TRUE(host->start(&error)) << error.toStdString();
        // The port's path is known only once the host has started. It goes to the window held at
        // this moment, so a test that replaces the window must do so before calling this.
        window->setPortText(host->slavePath());
        window->show();
    }

    QString chunkLogPath() const { return directory.filePath(QStringLiteral("chunks.log")); }
    QByteArray wire() const { return guitest::bytesInChunkLog(chunkLogPath()); }
    // Waits until the simulator has logged at least `size` bytes.
    QByteArray wireOfAtLeast(qsizetype size) const {
        // The bytes may reach the log a little after the window has moved on, so exact comparisons
        // go through this wait and not through wire().
        return guitest::bytesInChunkLogOfAtLeast(chunkLogPath(), size, kPatience);
    }

    template <typename Control = QPushButton> Control* find(const char* name) const {
        return control<Control>(*window, name);
    }
    void click(const char* name) { find(name)->click(); }
    LinkState state() const { return window->link().variables().linkState; }
    QStringList logLines() const {
        // An empty memo gives a list with one empty string and not an empty list, so emptiness has
        // to be tested on the text itself.
        return find<QPlainTextEdit>("Memo")->toPlainText().split(QLatin1Char('\n'));
    }
    bool isEnabled(const char* name) const { return find(name)->isEnabled(); }

    void openToAdapterReady() {
        click("btnOpen");
        // The click only starts the handshake; the replies come in while waitUntil lets events
        // run.
        ASSERT_TRUE(waitUntil([&] { return state() == LinkState::AdapterReady; }, kPatience));
    }
    void searchAndIdentify() {
        click("btnSearchGPIB");
        // The identify button turning on is the sign that the search has found an instrument.
        // Clicking it earlier would do nothing, since a disabled button ignores click().
        ASSERT_TRUE(waitUntil([&] { return isEnabled("btnIs2955"); }, kPatience));
        click("btnIs2955");
        ASSERT_TRUE(waitUntil([&] { return state() == LinkState::InstrumentReady; }, kPatience));
    }
    // Reads until `addresses` are read, then refreshes the port list, which
    // enables Open (an Arduino must be in it), and clicks Close.
    void readUntilThenClose(int addresses) {
        // The click on Read at the end blocks until the read is over, so the timer has to act from
        // inside it. That also keeps the timer and the captured `addresses` alive for as long as
        // the handler can run.
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (addressesRead() < addresses)
                return;
            // Stopped before the clicks, so that a later tick cannot click the same button again
            // and open the port anew.
            closer.stop();
            // Must come before the next click: Open is off during a read and a disabled button
            // ignores click(), so without the refresh the read would go on.
            click("btnRefresh");
            // The same button opens and closes: while the port is open it reads "Close".
            click("btnOpen");
        });
        closer.start(10ms);
        click("btnRead");
    }
    int addressesRead() const {
        // readAddress is the address being asked for, so the difference counts the finished ones:
        // at the first address it is 0, three addresses on it is 3.
        return window->link().variables().readAddress - image::kFirstAddress;
    }
    // Every address before the current one holds the simulator's byte; the
    // rest still hold the mark of a missing value.
    void expectImageRead(int count) const {
        const image::EepromImage& read = window->link().document().values();
        for (int i = 0; i < image::kImageSize; ++i) {
            // A plain char may be signed. Without the cast to quint8 a byte of 0xFF would become
            // -1 and not the 255 that the document holds.
            const qint32 expected =
                i < count ? static_cast<quint8>(host->image()[i]) : image::kMissingValue;
            // ASSERT stops at the first wrong address, where EXPECT would print a line for each
            // address of a shifted image.
            ASSERT_EQ(read[static_cast<std::size_t>(i)], expected) << "index " << i;
        }
    }

    // Members are destroyed from the last to the first: the window goes first and lets go of the
    // port, then the simulator, then the port list the window was built on, and last the directory
    // with the log. Keep this order when adding members.
    QTemporaryDir directory;
    FakePorts ports;
    std::unique_ptr<sim::PtyHost> host;
    std::unique_ptr<TMain> window = std::make_unique<guitest::TestWindow>(ports.enumerator());
};

TEST_F(RealLink, openConnectsAndTheHandshakeLeavesTheAdapterReady) {
    startSimulator();
    ModalBoxWatcher watcher;
    openToAdapterReady();

    // Compares the whole wire, so a command too many fails as well as a missing one.
    EXPECT_EQ(wireOfAtLeast(kHandshake.size()), kHandshake);
    const QStringList log = logLines();
    ASSERT_EQ(log.size(), 3);
    EXPECT_EQ(log[0], QStringLiteral("Connected to ") + host->slavePath());
    EXPECT_EQ(log[1], QStringLiteral("@AR488 GPIB controller, ver. 0.53.04, 13/04/2025#49"));
    EXPECT_EQ(log[2], QStringLiteral("Send: eor / auto0"));
    EXPECT_EQ(find("btnOpen")->text(), QStringLiteral("Close"));
    EXPECT_TRUE(isEnabled("btnOpen"));
    EXPECT_TRUE(isEnabled("btnSearchGPIB"));
    // An adapter alone is not enough for these: no instrument is identified yet and nothing has
    // been read.
    for (const char* name : {"btnIs2955", "btnRead", "btnSaveBin", "btnSaveHex", "btnSaveCSV"})
        EXPECT_FALSE(isEnabled(name)) << name;
    EXPECT_TRUE(watcher.boxes().isEmpty());
}

TEST_F(RealLink, aSilentAdapterEndsInTheTimeOutBoxWithThePortClosed) {
    sim::SimConfig silent;
    silent.silent = true;
    startSimulator(silent);
    // Must exist before the box appears; an unanswered modal box would hold the test in its event
    // loop.
    ModalBoxWatcher watcher;
    click("btnOpen");
    // Silence is reported after about 5.5 s, which is more than the 5 s of kPatience, so the
    // longer bound is needed.
    ASSERT_TRUE(waitUntil([&] { return !watcher.boxes().isEmpty(); }, kTimeOutPatience));

    EXPECT_EQ(watcher.texts(), QStringList{kAdapterTimeOut});
    EXPECT_EQ(watcher.boxes().first().title, QStringLiteral("Error"));
    EXPECT_EQ(find("btnOpen")->text(), QStringLiteral("Open"));
    EXPECT_TRUE(find<QPlainTextEdit>("Memo")->toPlainText().isEmpty());
    EXPECT_FALSE(isEnabled("btnSearchGPIB"));
    // Only the start is checked, because the query may be repeated while the adapter stays silent.
    EXPECT_TRUE(wire().startsWith(kVersionQuery));
    // The port is free again.
    QtSerialChannel other;
    // Opening succeeds only if the window has let go of the port; a port still held refuses a
    // second opening, as the connect box test relies on.
    EXPECT_TRUE(other.open(host->slavePath()));
}

TEST_F(RealLink, anAdapterThatResetsWhenThePortOpensStillCompletesTheHandshake) {
    sim::SimConfig resetting;
    // For 1.5 s after the port opens the simulated adapter is restarting, so the first query falls
    // into that gap and is lost.
    resetting.resetOnOpen = 1500ms;
    startSimulator(resetting);
    ModalBoxWatcher watcher;
    click("btnOpen");
    // Waits with the longer bound instead of calling openToAdapterReady, whose 5 s leave little
    // room for the restart and the repeated query.
    ASSERT_TRUE(waitUntil([&] { return state() == LinkState::AdapterReady; }, kTimeOutPatience));

    EXPECT_TRUE(watcher.boxes().isEmpty());
    // Shows that the restart did swallow bytes; otherwise the test could pass without the case it
    // is about.
    EXPECT_GT(host->counters().bytesIgnored, 0);
    // The least that can arrive is the full handshake plus one lost query.
    const QByteArray bytes = wireOfAtLeast(kHandshake.size() + kVersionQuery.size());
    // Two queries at the start and the three settings at the end are fixed, and what lies between
    // is left open, so a third query would pass too.
    EXPECT_TRUE(bytes.startsWith(kVersionQuery + kVersionQuery)) << bytes.toStdString();
    EXPECT_TRUE(bytes.endsWith("++eor 2\r\n++auto 1\r\n++read_tmo_ms 100\r\n"))
        << bytes.toStdString();
    EXPECT_EQ(find("btnOpen")->text(), QStringLiteral("Close"));
}

TEST_F(RealLink, aPortThatCannotBeOpenedShowsTheConnectBoxAndChangesNothing) {
    startSimulator();
    // Holding the port through a second channel makes the window's own attempt fail on a port that
    // exists; the other case is a path that does not.
    QtSerialChannel holder;
    ASSERT_TRUE(holder.open(host->slavePath()));
    const QString cases[] = {host->slavePath(), QStringLiteral("/dev/ttyDoesNotExist9")};
    for (const QString& portText : cases) {
        SCOPED_TRACE(portText.toStdString());
        window->setPortText(portText);
        // A new watcher for each case, so its list holds this case's box alone. The box is
        // answered within the click, so no wait is needed.
        ModalBoxWatcher watcher;
        click("btnOpen");
        EXPECT_EQ(watcher.texts(), QStringList{kConnectFailed});
        EXPECT_EQ(state(), LinkState::Idle);
        EXPECT_EQ(find("btnOpen")->text(), QStringLiteral("Open"));
        EXPECT_FALSE(isEnabled("btnSearchGPIB"));
    }
}

TEST_F(RealLink, searchIdentifyAndReadTheFirstAddressesThenClose) {
    // An Arduino in the list lets a refresh enable Open during the read.
    ports.set({kArduino});
    // The window reads the port list when it is built. It is replaced before startSimulator, which
    // sets the port text and shows whichever window is held then.
    window = std::make_unique<guitest::TestWindow>(ports.enumerator());
    startSimulator();
    ModalBoxWatcher watcher;
    openToAdapterReady();
    searchAndIdentify();

    EXPECT_EQ(find<QComboBox>("cbDevices")->currentText(), QStringLiteral("6"));
    auto* firmware = find<QLabel>("lblFV");
    EXPECT_EQ(firmware->text(), QStringLiteral("Firmware Version: 213"));
    EXPECT_EQ(firmware->palette().color(QPalette::WindowText), QColor(0, 128, 0));
    EXPECT_TRUE(isEnabled("btnRead"));

    readUntilThenClose(kAddressesToRead);

    EXPECT_EQ(state(), LinkState::Idle);
    EXPECT_EQ(find("btnOpen")->text(), QStringLiteral("Open"));
    // Can be above 8, because the closing timer looks only every 10 ms; the checks below use the
    // count reached.
    const int read = addressesRead();
    EXPECT_GE(read, kAddressesToRead);
    expectImageRead(read);

    // The wire up to the first paced read: handshake, search, the address found, a first "++read",
    // then the "VN" query and the "++read" for its answer.
    const QByteArray identified = kHandshake + "++fndl\r\n++addr 6\r\n++read\r\nVN\r\n++read\r\n";
    // Waits only for the passes known to be complete; the start of one more may follow them.
    const QByteArray bytes = wireOfAtLeast(identified.size() + readPasses(0, read).size());
    EXPECT_EQ(bytes.left(identified.size()), identified);
    // One pass per address, and perhaps the pass the Close cut short.
    const QByteArray passes = bytes.mid(identified.size());
    // With 8 addresses read the wire may end in three ways: after 8 passes, after a ninth whose
    // reply was not stored, or after the ninth's "PE" line with its "++read" not sent.
    EXPECT_TRUE(passes == readPasses(0, read) || passes == readPasses(0, read + 1) ||
                passes == readPasses(0, read) + "PE" +
                              QByteArray::number(image::kFirstAddress + read) + "\r\n")
        << passes.toStdString();
    EXPECT_TRUE(watcher.boxes().isEmpty());
}

// A paced read on a bench that loses some replies and garbles others: each
// such address is asked again, and every byte is stored at its own address.
TEST_F(RealLink, aPacedReadAsksLostAndGarbledRepliesAgainAndStoresEveryByteRight) {
    // Well above both fault periods set below, 5 and 7, so that lost and garbled replies each turn
    // up within the read.
    constexpr int kAddresses = 24;
    // An Arduino in the list lets a refresh enable Open, which ends the read.
    ports.set({kArduino});
    window = std::make_unique<guitest::TestWindow>(ports.enumerator());
    sim::SimConfig config;
    config.dropEvery = 5;
    config.garbageEvery = 7;
    startSimulator(config);
    ModalBoxWatcher watcher;
    openToAdapterReady();
    searchAndIdentify();

    readUntilThenClose(kAddresses);

    EXPECT_EQ(state(), LinkState::Idle);
    const int read = addressesRead();
    EXPECT_GE(read, kAddresses);
    // A reply stored one address too far, or a garbled one accepted, would show here as a wrong
    // byte at its index.
    expectImageRead(read);
    // These two counters prove that the faults happened; without them a bench that lost nothing
    // would pass as well.
    EXPECT_GT(host->counters().repliesDropped, 0);
    EXPECT_GT(host->counters().repliesGarbled, 0);
    EXPECT_TRUE(watcher.boxes().isEmpty());
}

TEST_F(RealLink, aQuickReadReadsTheWholeImageVerifiedAndSaysSo) {
    sim::SimConfig config;
    config.adapterFirmware = sim::AdapterFirmware::Stock053;
    config.secondRead = sim::SecondRead::Once;
    startSimulator(config);
    ModalBoxWatcher watcher;
    openToAdapterReady();
    searchAndIdentify();
    find<QCheckBox>("chkQuickRead")->setChecked(true);
    // The time is only reported, not checked against a bound. It spans the whole click, which
    // takes in the read and the closing box that the watcher answers.
    QElapsedTimer took;
    took.start();
    click("btnRead");
    RecordProperty("quickReadMs", static_cast<int>(took.elapsed()));
    std::printf("the window's quick read through the stock firmware on a pty: %lld ms\n",
                static_cast<long long>(took.elapsed()));

    // An incomplete document stops the test here, before the comparison of the full image.
    ASSERT_TRUE(window->link().document().complete());
    expectImageRead(image::kImageSize);
    EXPECT_EQ(watcher.texts(),
              QStringList{QStringLiteral(
                  "EEPROM readed... Verified: every address gave the same value twice.")});
    EXPECT_EQ(find<QProgressBar>("pbLeidos")->value(), 0);
    for (const char* button : {"btnOpen", "btnRead", "btnSaveBin", "btnSaveHex", "btnSaveCSV"})
        EXPECT_TRUE(isEnabled(button)) << button;
    // A line a pass, not one an address.
    EXPECT_LT(logLines().size(), 64);
}

TEST_F(RealLink, closingTheWindowDuringAReadStopsItClosesThePortAndLeavesNoBox) {
    startSimulator();
    ModalBoxWatcher watcher;
    openToAdapterReady();
    searchAndIdentify();

    // Starts as true, so the check below passes only if the timer did close the window and the
    // close was refused.
    bool closeAccepted = true;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (addressesRead() < kAddressesToRead)
            return;
        closer.stop();
        // close() gives false when the window turns the close event down. During a read it does
        // so, but hides itself and notes the request, which is what ends the read.
        closeAccepted = window->close();
    });
    closer.start(10ms);
    click("btnRead");

    EXPECT_FALSE(closeAccepted);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(window->link().closeRequested());
    const int read = addressesRead();
    EXPECT_GE(read, kAddressesToRead);
    // Fewer addresses than the image has: the read was cut short and did not simply run to its
    // end.
    EXPECT_LT(read, image::kImageSize);
    expectImageRead(read);
    EXPECT_TRUE(watcher.boxes().isEmpty());
    // A second channel can open the port only if the stopped read has also closed it.
    QtSerialChannel other;
    EXPECT_TRUE(other.open(host->slavePath()));
}

TEST_F(RealLink, anAdapterThatVanishesDuringAReadLeavesTheWindowUsableAndIdle) {
    // The Arduino is needed for the refresh in the timer below, which has to turn Open on before
    // it can be clicked as Close.
    ports.set({kArduino});
    window = std::make_unique<guitest::TestWindow>(ports.enumerator());
    sim::SimConfig vanishing;
    vanishing.vanishAfterReads = 4;
    startSimulator(vanishing);
    ModalBoxWatcher watcher;
    openToAdapterReady();
    searchAndIdentify();

    // Once the values stop, watch the processor for a while, then Close.
    std::chrono::milliseconds cpuUsed{};
    // Not valid until it is started, which the handler uses to tell the first tick after the
    // fourth address from the later ones.
    QElapsedTimer silence;
    std::chrono::milliseconds cpuAtSilence{};
    QTimer closer;
    // Runs through three stages: wait until 4 addresses are stored, take the starting clock and
    // processor time once, then let 1500 ms pass before ending the read.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (addressesRead() < 4)
            return;
        if (!silence.isValid()) {
            silence.start();
            // Taken together with the start of the clock, so the processor time of the four good
            // reads is left out.
            cpuAtSilence = processCpuTime();
            return;
        }
        if (silence.elapsed() < kVanishedWatch.count())
            return;
        closer.stop();
        // The difference covers the silent stretch alone and is taken before the clicks, whose own
        // work would add to it. The check below allows less than 750 ms for the 1500 ms watched.
        cpuUsed = processCpuTime() - cpuAtSilence;
        click("btnRefresh");
        click("btnOpen");
    });
    closer.start(10ms);
    click("btnRead");

    // Still 4 after the silence: no address was counted without a reply.
    EXPECT_EQ(addressesRead(), 4);
    expectImageRead(4);
    // The read loop sleeps in its pauses; a spinning port would take a core.
    EXPECT_LT(cpuUsed.count(), kVanishedWatch.count() / 2);
    EXPECT_EQ(state(), LinkState::Idle);
    EXPECT_EQ(find("btnOpen")->text(), QStringLiteral("Open"));
    EXPECT_TRUE(watcher.boxes().isEmpty());

    // Another adapter on another port works as the first one did.
    sim::PtyHost other;
    ASSERT_TRUE(other.start());
    // The same window is used again, so anything the lost link had left behind would keep this
    // second handshake from finishing.
    window->setPortText(other.slavePath());
    openToAdapterReady();
    EXPECT_TRUE(watcher.boxes().isEmpty());
}

} // namespace
