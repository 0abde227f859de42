// The real window on a pseudo-terminal whose device is no adapter but keeps
// talking, as a GPS receiver on the wrong port does: the handshake still ends.
#include "FaultWindow.h"
#include "TestWaits.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using guitest::waitUntil;
using namespace std::chrono_literals;

// The handshake's bound, 13 ticks after the Open, and time for the box to show.
constexpr std::chrono::milliseconds kHandshakeBound = 6500ms + 1500ms;

class ChatterWindow : public guitest::FaultWindow {};

TEST_F(ChatterWindow, aDeviceThatKeepsTalkingEndsInCouldNotConnectWithinTheHandshakesBound) {
    sim::SimConfig config;
    config.chatterEvery = 1000ms;
    startAdapter(config);
    const auto clicked = std::chrono::steady_clock::now();
    click("btnOpen");
    ASSERT_TRUE(waitUntil([&] { return !boxes.boxes().isEmpty(); }, kHandshakeBound));
    EXPECT_LE(std::chrono::steady_clock::now() - clicked, kHandshakeBound);
    EXPECT_EQ(boxes.texts(),
              QStringList{"Could not connect with AR488.\r\nPlease, check it and try again."});
    EXPECT_EQ(find("btnOpen")->text(), QStringLiteral("Open"));
}

} // namespace
