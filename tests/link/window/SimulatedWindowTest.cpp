// The real window over a session on simulated time: what takes seconds of
// sitting still runs in milliseconds.
#include "SimulatedWindow.h"

#include <algorithm>

#include <QCheckBox>
#include <QMessageBox>

#include <gtest/gtest.h>

namespace {

// Generous for the handshake, the search or the identification.
constexpr qint64 kStepLimitMs = 10'000;
// Longer than the 5.5 s the link counts as silence.
constexpr qint64 kSittingReadyMs = 6500;
// A few ticks of the time-out timer, well before it gives up.
constexpr qint64 kTicksAfterRead = 500;

TEST(SimulatedWindow, aReopenAfterSittingReadyWaitsForAnArduinoThatResets) {
    sim::SimConfig config;
    config.adapterFirmware = sim::AdapterFirmware::Stock053;
    config.secondRead = sim::SecondRead::Once;
    // An Arduino Uno spends about this long in its bootloader after the port opens.
    config.resetOnOpen = std::chrono::milliseconds(1500);
    guitest::SimulatedWindow sim(config);
    const auto adapterReady = [&] { return sim.state() == LinkState::AdapterReady; };

    sim.click("btnOpen");
    ASSERT_TRUE(sim.runUntil(adapterReady, kStepLimitMs));
    sim.click("btnSearchGPIB");
    ASSERT_TRUE(sim.runUntil([&] { return sim.enabled("btnIs2955"); }, kStepLimitMs));
    sim.click("btnIs2955");
    ASSERT_TRUE(
        sim.runUntil([&] { return sim.state() == LinkState::InstrumentReady; }, kStepLimitMs));
    // Sitting ready, as a person reads the window: the ticks count on past the limit.
    sim.runUntil([] { return false; }, kSittingReadyMs);
    ASSERT_GT(sim.window.link().variables().timeoutTicks, InstrumentLink::kTimeoutTickLimit);

    sim.click("btnOpen"); // Close
    sim.click("btnOpen");
    ASSERT_TRUE(sim.runUntil(adapterReady, kStepLimitMs));
    EXPECT_TRUE(sim.boxes.boxes().isEmpty());
    EXPECT_EQ(guitest::control<QPushButton>(sim.window, "btnOpen")->text(),
              QStringLiteral("Close"));
}

TEST(SimulatedWindow, aCloseDeclinedForAnUnsavedReadLeavesTheWindowAsItWas) {
    const QString readDone = QStringLiteral("EEPROM readed...");
    const auto isReadDone = [&readDone](const QString& text) { return text.startsWith(readDone); };
    guitest::SimulatedWindow* simulated = nullptr;
    int questions = 0;
    bool closeWhenRead = true;
    guitest::SimulatedWindow sim({}, [&](QMessageBox& box) {
        if (isReadDone(box.text()) && closeWhenRead) {
            // Closed while the read's last box is up: the read handler has
            // not returned yet.
            closeWhenRead = false;
            simulated->window.close();
            return;
        }
        if (box.standardButtons().testFlag(QMessageBox::No)) {
            ++questions;
            box.button(QMessageBox::No)->click();
            return;
        }
        guitest::ModalBoxWatcher::clickOk(box);
    });
    simulated = &sim;
    sim.window.show();
    guitest::control<QCheckBox>(sim.window, "chkQuickRead")->setChecked(true);
    const auto readOnce = [&sim] {
        sim.click("btnOpen");
        ASSERT_TRUE(
            sim.runUntil([&] { return sim.state() == LinkState::AdapterReady; }, kStepLimitMs));
        sim.click("btnSearchGPIB");
        ASSERT_TRUE(sim.runUntil([&] { return sim.enabled("btnIs2955"); }, kStepLimitMs));
        sim.click("btnIs2955");
        ASSERT_TRUE(
            sim.runUntil([&] { return sim.state() == LinkState::InstrumentReady; }, kStepLimitMs));
        sim.click("btnRead");
    };
    readOnce();
    ASSERT_TRUE(sim.window.link().document().unsaved());
    // The question came once, when the read handler returned; No keeps the window.
    EXPECT_EQ(questions, 1);
    EXPECT_TRUE(sim.window.isVisible());
    EXPECT_FALSE(sim.window.link().closeRequested());
    // The ticks that follow ask nothing more.
    sim.runUntil([] { return false; }, kTicksAfterRead);
    EXPECT_EQ(questions, 1);
    // A read runs whole again, and its box shows.
    sim.click("btnOpen"); // Close
    readOnce();
    EXPECT_TRUE(sim.window.link().document().complete());
    const QStringList texts = sim.boxes.texts();
    EXPECT_EQ(std::count_if(texts.cbegin(), texts.cend(), isReadDone), 2);
    EXPECT_EQ(questions, 1);
}

} // namespace
