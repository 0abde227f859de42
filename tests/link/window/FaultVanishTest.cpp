// The adapter vanishes (its device hangs up and is gone) at each stage of a
// session, with the real window on the simulator's pseudo-terminal.
#include "FaultWindow.h"
#include "TestWaits.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

namespace {

using guitest::kFaultPatience;
using guitest::QuietStretch;
using guitest::waitUntil;

// How long a vanished adapter is watched: long enough for a spinning
// processor to show, short of the 5.5 s time-outs.
constexpr std::chrono::milliseconds kQuietStretch{2000};
// Often enough to catch the read at the address the test waits for.
constexpr std::chrono::milliseconds kScriptStep{10};
constexpr int kAddressesBeforeVanish = 4;

const QString kArduino = QStringLiteral("Arduino Uno (ttyACM0)");
const QString kConnectFailed =
    QStringLiteral("Could not connect to serial port.\r\nPlease, check settings and try again.");
const QString kMissingAdvice = QStringLiteral(
    ": No such file or directory. Check that the adapter is plugged in, then pick its port "
    "again (\u21BB).");

class AdapterVanishes : public guitest::FaultWindow {
protected:
    void SetUp() override { ports.set({kArduino}); }

    // A refresh in the middle of the stretch lists the Arduino, which also
    // enables Open during a read.
    void watchQuietly(std::optional<QuietStretch>& stretch) {
        stretch.emplace(kQuietStretch, [this] { click("btnRefresh"); });
    }

    void expectQuietAndUsable(const QuietStretch& stretch) {
        // A port that keeps waking the event loop takes a core, or half of
        // one between the test's own naps; the pauses of the link and of the
        // test take a few hundredths.
        EXPECT_LT(stretch.processorTime(), stretch.length() / 4);
        EXPECT_TRUE(stretch.clickHandled());
        EXPECT_EQ(find<QComboBox>("cbPorts")->count(), 1);
        EXPECT_TRUE(boxes.boxes().isEmpty());
    }

    void closeThePort() {
        click("btnOpen");
        EXPECT_EQ(state(), LinkState::Idle);
        EXPECT_EQ(find("btnOpen")->text(), QStringLiteral("Open"));
        EXPECT_FALSE(find("btnSearchGPIB")->isEnabled());
    }

    // The adapter's device is gone: an Open fails like any missing port.
    void expectReopenFindsNoDevice() {
        window->setPortText(linkPath());
        click("btnOpen");
        ASSERT_EQ(boxes.texts(), QStringList{kConnectFailed});
        EXPECT_EQ(boxes.boxes().first().title, QStringLiteral("Error"));
        EXPECT_EQ(logLines(),
                  QStringList{QStringLiteral("Could not open ") + linkPath() + kMissingAdvice});
        EXPECT_EQ(state(), LinkState::Idle);
        EXPECT_EQ(find("btnOpen")->text(), QStringLiteral("Open"));
    }

    // Once the adapter has vanished: a quiet stretch in the state it left,
    // then Close, then an Open that finds no device.
    void expectQuietThenCloseAndNoDevice(LinkState stateLeft) {
        std::optional<QuietStretch> stretch;
        watchQuietly(stretch);
        ASSERT_TRUE(waitUntil([&] { return stretch->over(); }, kQuietStretch + kFaultPatience));
        expectQuietAndUsable(*stretch);
        EXPECT_EQ(state(), stateLeft);
        closeThePort();
        expectReopenFindsNoDevice();
    }
};

TEST_F(AdapterVanishes, beforeItAnswersTheVersionQuery) {
    sim::SimConfig silent;
    silent.silent = true;
    startAdapter(silent);
    click("btnOpen");
    ASSERT_EQ(state(), LinkState::AwaitingAdapter);
    vanish();
    expectQuietThenCloseAndNoDevice(LinkState::AwaitingAdapter);
}

TEST_F(AdapterVanishes, duringTheHandshake) {
    startAdapter();
    // The handshake logs its line before it configures the adapter: the
    // adapter goes right then, between its answer and the configuration.
    auto* memo = find<QPlainTextEdit>("Memo");
    bool vanished = false;
    QObject::connect(memo, &QPlainTextEdit::textChanged, [&] {
        if (!vanished && memo->toPlainText().contains(QStringLiteral("Send: eor / auto"))) {
            vanished = true;
            vanish();
        }
    });
    openToAdapterReady();
    ASSERT_TRUE(vanished);
    expectQuietThenCloseAndNoDevice(LinkState::AdapterReady);
}

TEST_F(AdapterVanishes, duringTheIdentification) {
    startAdapter();
    openToAdapterReady();
    click("btnSearchGPIB");
    ASSERT_TRUE(waitUntil([&] { return find("btnIs2955")->isEnabled(); }, kFaultPatience));
    // Delivered in the identification's first pause, between its commands.
    QTimer::singleShot(0, [&] { vanish(); });
    click("btnIs2955");
    expectQuietThenCloseAndNoDevice(LinkState::Identifying);
}

TEST_F(AdapterVanishes, inTheMiddleOfARead) {
    startAdapter();
    openToAdapterReady();
    searchAndIdentify();

    // The read runs inside its click; the script acts from within its pauses:
    // the adapter vanishes, the stretch passes, and Close ends the read.
    std::optional<QuietStretch> stretch;
    int readWhenVanished = -1;
    QTimer script;
    QObject::connect(&script, &QTimer::timeout, [&] {
        if (!stretch) {
            if (addressesRead() < kAddressesBeforeVanish)
                return;
            readWhenVanished = addressesRead();
            vanish();
            watchQuietly(stretch);
            return;
        }
        if (!stretch->over())
            return;
        script.stop();
        click("btnOpen");
    });
    script.start(kScriptStep);
    click("btnRead");

    ASSERT_TRUE(stretch);
    expectQuietAndUsable(*stretch);
    EXPECT_EQ(state(), LinkState::Idle);
    EXPECT_EQ(find("btnOpen")->text(), QStringLiteral("Open"));
    // The reply already on its way when the adapter went may still count.
    const int read = addressesRead();
    EXPECT_GE(read, readWhenVanished);
    EXPECT_LE(read, readWhenVanished + 1);
    expectImageRead(read);
    expectReopenFindsNoDevice();
}

} // namespace
