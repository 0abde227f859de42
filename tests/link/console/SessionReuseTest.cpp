// One session, several runs over it in turn, as a program that reads more
// than one instrument would do: what one run asked for is not the next one's,
// and a run that has gone hears nothing more.
#include "Ar488Simulator.h"
#include "ConsoleText.h"
#include "InstrumentRun.h"
#include "LinkSession.h"
#include "PortName.h"
#include "RecordingStreams.h"
#include "SimPlatform.h"
#include "SimScheduler.h"
#include "SimulatedChannel.h"

#include <gtest/gtest.h>

namespace {

const QString kDevice = QStringLiteral("/dev/ttySIM0");
// Far longer than a read on simulated time.
constexpr qint64 kRunLimitMs = 3'000'000;

class SessionReuse : public ::testing::Test {
protected:
    // A read over the session; `interruptAfterMs` sends Ctrl+C that long after its start.
    console::ExitCode read(std::optional<qint64> interruptAfterMs, bool& imageHandedOver) {
        consoletest::RecordingStreams streams;
        console::ConsoleText text(streams);
        console::InstrumentRun run(session, text, {kDevice, kDevice}, console::ReadOptions{},
                                   [&imageHandedOver](const image::EepromImage&) {
                                       imageHandedOver = true;
                                       return console::ExitCode::Success;
                                   });
        if (interruptAfterMs)
            scheduler.after(*interruptAfterMs, [&run] { run.interrupt(); });
        run.start();
        scheduler.runUntil([&run] { return run.exitCode().has_value(); }, kRunLimitMs);
        return run.exitCode().value_or(console::ExitCode::Interrupted);
    }

    SimScheduler scheduler;
    sim::Ar488Simulator adapter{sim::SimConfig{}};
    SimulatedChannel channel{scheduler, adapter, kDevice};
    SimPlatform platform{scheduler, channel};
    LinkSession session{platform, ports::initialPortName()};
};

TEST_F(SessionReuse, aRunAfterAnInterruptedOneReadsWhole) {
    bool firstImage = false;
    // Interrupted a minute into its read.
    EXPECT_EQ(read(60'000, firstImage), console::ExitCode::Interrupted);
    EXPECT_FALSE(firstImage);
    bool secondImage = false;
    EXPECT_EQ(read(std::nullopt, secondImage), console::ExitCode::Success);
    EXPECT_TRUE(secondImage);
    EXPECT_FALSE(session.link().closeRequested());
}

TEST_F(SessionReuse, aHandlerEnteredAfterTheRunHasGoneReachesNobody) {
    bool image = false;
    EXPECT_EQ(read(std::nullopt, image), console::ExitCode::Success);
    EXPECT_FALSE(session.link().hasView());
    session.enter([this] { session.link().btnOpenClick(); });
    EXPECT_FALSE(session.driver().Connected());
}

} // namespace
