// The real window over a session on simulated time: what takes seconds of
// sitting still runs in milliseconds.
#include "SimulatedWindow.h"

#include <gtest/gtest.h>

namespace {

// Generous for the handshake, the search or the identification.
constexpr qint64 kStepLimitMs = 10'000;
// Longer than the 5.5 s the link counts as silence.
constexpr qint64 kSittingReadyMs = 6500;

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

} // namespace
