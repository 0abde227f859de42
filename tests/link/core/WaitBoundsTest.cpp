// Every wait ends by itself, whatever is on the port: a device that keeps
// talking (a GPS receiver, another sketch) ends the handshake, the search and
// the identification within their bounds, and a read that gets only noise
// stops after a minute.
#include "LinkTestSupport.h"

#include <gtest/gtest.h>

namespace {

using Kind = RecordingView::BoxKind;

// One whole line ending in CR LF, so every injection is a complete line and not a fragment.
const QByteArray kNmeaLine =
    "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n";

// The ticks by which an answer must have come, and one more for the tick's phase.
constexpr qint64 kAnswerBoundMs =
    (InstrumentLink::kAnswerTickLimit + 2) * InstrumentLink::kTimeOutInterval.count();

// A line every `everyMs` from now on, for `forMs`.
void chatter(LinkRig& rig, qint64 everyMs, qint64 forMs = 60'000) {
    // All lines are queued up front, the first one interval from now. At 200 ms that makes 300
    // lines and at 5000 ms twelve. The default 60 s outlasts the 30 s the tests run, so the device
    // is still talking when the results are checked and silence cannot have ended the wait.
    for (qint64 at = everyMs; at <= forMs; at += everyMs)
        rig.channel.injectAt(rig.scheduler.now() + at, kNmeaLine);
}

// Counts a box of whatever kind and gives the time from `since` to it in ms. The -1 for no box
// also satisfies an upper bound, so callers need a second check that a box came: a lower bound or
// the expected text.
qint64 firstBoxAfter(const LinkRig& rig, qint64 since) {
    for (const auto& box : rig.view.boxes()) {
        if (box.time >= since)
            return box.time - since;
    }
    return -1;
}

class Chattering : public ::testing::TestWithParam<qint64> {};

// The lower bound of zero rejects the -1 that stands for no box at all.
TEST_P(Chattering, aDeviceThatKeepsTalkingEndsTheHandshakeWithinItsBound) {
    LinkRig rig{linktest::scriptedAdapter()};
    chatter(rig, GetParam());
    const qint64 opened = rig.scheduler.now();
    rig.click(LinkButton::Open);
    rig.scheduler.runFor(30'000);
    EXPECT_EQ(rig.view.boxTexts(Kind::Error),
              QStringList{"Could not connect with AR488.\r\nPlease, check it and try again."});
    const qint64 after = firstBoxAfter(rig, opened);
    EXPECT_GT(after, 0);
    EXPECT_LE(after, kAnswerBoundMs);
    EXPECT_FALSE(rig.driver.Connected());
    EXPECT_EQ(rig.view.openCaption(), QStringLiteral("Open"));
}

// The adapter is brought to readiness before the chatter starts, so only the search has to cope
// with the lines.
TEST_P(Chattering, aDeviceThatKeepsTalkingEndsTheSearchWithinItsBound) {
    LinkRig rig{linktest::scriptedAdapter()};
    linktest::scriptedToAdapterReady(rig);
    chatter(rig, GetParam());
    const qint64 clicked = rig.scheduler.now();
    rig.click(LinkButton::SearchGpib);
    rig.scheduler.runFor(30'000);
    EXPECT_EQ(rig.view.boxTexts(Kind::Error), QStringList{linktest::kSearchTimeOut});
    EXPECT_LE(firstBoxAfter(rig, clicked), kAnswerBoundMs);
}

TEST_P(Chattering, aDeviceThatKeepsTalkingEndsTheListSearchWithinItsBound) {
    LinkRig rig{linktest::scriptedAdapter()};
    linktest::scriptedToAdapterReady(rig);
    const qint64 clicked = rig.scheduler.now();
    // This reply arrives 5 ms after the click, ahead of the earliest chatter at 200 ms. The test
    // then expects exactly one ++fndl all, and the time is still counted from the click, not from
    // that second command.
    rig.channel.injectAt(clicked + 5, "Missing parameter\r\n");
    chatter(rig, GetParam());
    rig.click(LinkButton::SearchGpib);
    rig.scheduler.runFor(30'000);
    EXPECT_EQ(linktest::writesOf(rig.channel, "++fndl all\r\n").size(), 1);
    EXPECT_EQ(rig.view.boxTexts(Kind::Error), QStringList{linktest::kSearchTimeOut});
    EXPECT_LE(firstBoxAfter(rig, clicked), kAnswerBoundMs);
}

TEST_P(Chattering, aDeviceThatKeepsTalkingEndsTheIdentificationWithinItsBound) {
    LinkRig rig{linktest::scriptedAdapter()};
    linktest::scriptedToAdapterReady(rig);
    rig.typeDevices(QStringLiteral("6"));
    chatter(rig, GetParam());
    const qint64 clicked = rig.scheduler.now();
    rig.click(LinkButton::Is2955);
    rig.scheduler.runFor(30'000);
    EXPECT_EQ(rig.view.boxTexts(Kind::Error),
              QStringList{"Could not find 2955 device\r\nPlease, check it and try again."});
    EXPECT_LE(firstBoxAfter(rig, clicked), kAnswerBoundMs);
}

// The parameter is the gap between lines in ms, so each test above runs three times. In its 30 s a
// run meets about 150, 30 or 6 lines.
INSTANTIATE_TEST_SUITE_P(LineEvery, Chattering, ::testing::Values(200, 1000, 5000),
                         [](const ::testing::TestParamInfo<qint64>& test) {
                             return std::to_string(test.param) + "ms";
                         });

TEST(WaitBounds, aSilentAdapterStillTimesOutOnTheEleventhTickAfterOnlyItsOwnQueries) {
    LinkRig rig{linktest::scriptedAdapter()};
    const qint64 opened = rig.scheduler.now();
    rig.click(LinkButton::Open);
    rig.scheduler.runFor(10'000);
    // The box must fall in the half-open window from the eleventh interval to the twelfth: one
    // tick early or one late fails.
    const qint64 after = firstBoxAfter(rig, opened);
    EXPECT_GE(after, 11 * InstrumentLink::kTimeOutInterval.count());
    EXPECT_LT(after, 12 * InstrumentLink::kTimeOutInterval.count());
    EXPECT_EQ(linktest::writesOf(rig.channel, "\r++ver\r\n").size(), 6);
}

TEST(WaitBounds, aReadThatGetsOnlyNoiseStopsAfterAMinuteWithoutAValue) {
    LinkRig rig{linktest::scriptedAdapter()};
    linktest::scriptedToInstrumentReady(rig);
    ASSERT_EQ(rig.link.variables().linkState, LinkState::InstrumentReady);
    // Garbage every 30 ms: the line never goes quiet, and nothing in it is a value.
    for (qint64 at = 10; at <= 120'000; at += 30)
        rig.channel.injectAt(rig.scheduler.now() + at, "#~noise~#");
    // No runFor follows the click: the read has to run to its end inside it, with simulated time
    // moving on meanwhile, so the results are checked straight afterwards.
    const qint64 clicked = rig.scheduler.now();
    rig.click(LinkButton::Read);
    EXPECT_EQ(rig.link.variables().linkState, LinkState::InstrumentReady);
    const qint64 after = firstBoxAfter(rig, clicked);
    EXPECT_GE(after, 60'000);
    EXPECT_LE(after, 63'000);
    EXPECT_EQ(rig.view.boxTexts(Kind::Error),
              QStringList{"No value came for address F000 in 1 min: the instrument stopped "
                          "answering."});
    EXPECT_EQ(rig.link.document().values()[0], image::kMissingValue);
}

} // namespace
