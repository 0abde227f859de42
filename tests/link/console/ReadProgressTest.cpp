// Progress: a terminal's redrawn line, a pipe's plain lines, the passes
// repeated and the time left.
#include "ReadProgress.h"
#include "ConsoleText.h"
#include "RecordingStreams.h"

#include <gtest/gtest.h>

namespace {

using consoletest::RecordingStreams;

TEST(ReadProgress, printsALineAtEveryFivePercentWhenNotOnATerminal) {
    RecordingStreams streams;
    console::ConsoleText text(streams);
    console::ReadProgress progress(text);
    progress.start(QStringLiteral("Reading"), 40);
    for (qint32 address = 0xF000; address < 0xF000 + 40; ++address)
        progress.passStarted(address);
    progress.finish();
    // 40 addresses: every second one is 5 % further on.
    const QStringList lines = streams.errLines();
    // Twenty lines for 0 % to 95 % in steps of 5, and the closing one from finish().
    ASSERT_EQ(lines.size(), 21);
    EXPECT_EQ(lines.at(0),
              QStringLiteral("Reading: 0 % at F000, 0 passes repeated, about 10 s left"));
    // At F002 two of 40 addresses are done, and 38 passes of 250 ms make 9.5 s. The fraction is
    // dropped, giving 9 s; at F026 the 0.5 s left becomes 0 s in the same way.
    EXPECT_EQ(lines.at(1),
              QStringLiteral("Reading: 5 % at F002, 0 passes repeated, about 9 s left"));
    EXPECT_EQ(lines.at(19),
              QStringLiteral("Reading: 95 % at F026, 0 passes repeated, about 0 s left"));
    EXPECT_EQ(lines.at(20), QStringLiteral("Reading: 100 %, 40 addresses, 0 passes repeated"));
}

TEST(ReadProgress, countsPassesThatAskForTheSameAddressAgain) {
    // As a terminal, the stream gets one line redrawn in place: "\r" returns to its start and
    // "\x1b[K" clears what a longer earlier text left behind.
    RecordingStreams streams(true);
    console::ConsoleText text(streams);
    console::ReadProgress progress(text);
    progress.start(QStringLiteral("Verifying"), 2048);
    for (qint32 address : {0xF000, 0xF000, 0xF001, 0xF002, 0xF002, 0xF002})
        progress.passStarted(address);
    // A pass counts as repeated when its address equals the one before: F000 once and F002 twice
    // make 3.
    EXPECT_EQ(progress.repeatedPasses(), 3);
    EXPECT_EQ(progress.currentAddress(), 0xF002);
    // Two addresses done of 2048: 2046 passes of 250 ms left, 511.5 s.
    EXPECT_TRUE(streams.err().endsWith(
        "\rVerifying: 0 % at F002, 3 passes repeated, about 8 min 31 s left\x1b[K"));
    // A new start() clears both the count and the address, so repeats in one phase are not carried
    // into the next.
    progress.start(QStringLiteral("Reading again"), 3);
    EXPECT_EQ(progress.repeatedPasses(), 0);
    EXPECT_FALSE(progress.currentAddress());
}

TEST(ReadProgress, tellsAWaitForTheAdapterOnceAnAddressInAFileAndAtEachWaitOnATerminal) {
    for (const bool terminal : {false, true}) {
        RecordingStreams streams(terminal);
        console::ConsoleText text(streams);
        console::ReadProgress progress(text);
        progress.start(QStringLiteral("Reading"), 4);
        progress.passStarted(0xF000);
        progress.passStarted(0xF001);
        // Marks where the text of the waits begins, so the count below leaves out the progress
        // printed before.
        const QByteArray before = streams.err();
        for (int wait = 0; wait < 3; ++wait)
            progress.adapterBehind(0xF001);
        // Asking for F001 again must not allow a second line in a file: still the same address, so
        // four waits give four lines on a terminal and one in a pipe.
        progress.passStarted(0xF001);
        progress.adapterBehind(0xF001);
        const QByteArray waits = streams.err().mid(before.size());
        const QByteArray line = "Reading: 25 % at F001, no value in time: waiting for the adapter";
        EXPECT_EQ(waits.count(line), terminal ? 4 : 1) << waits.toStdString();
        // Only the second passStarted(0xF001) counts; the four waits add nothing.
        EXPECT_EQ(progress.repeatedPasses(), 1);
    }
}

TEST(ReadProgress, countsTheAddressesAQuickReadAsksAgainAsPassesRepeated) {
    RecordingStreams streams;
    console::ConsoleText text(streams);
    console::ReadProgress progress(text);
    progress.start(QStringLiteral("Reading"), 2);
    progress.valueStored(0xF000);
    // A quick read reports stored values instead of passes, so the repeat has to be told
    // separately. It adds to the same count, and a count of 1 is written "1 pass", not "1 passes".
    progress.askedAgain();
    progress.valueStored(0xF001);
    progress.finish();
    EXPECT_EQ(streams.errLines().last(),
              QStringLiteral("Reading: 100 %, 2 addresses, 1 pass repeated"));
}

TEST(ReadProgress, writesDurationsInMinutesAndSeconds) {
    using std::chrono::seconds;
    EXPECT_EQ(console::durationText(seconds(0)), QStringLiteral("0 s"));
    EXPECT_EQ(console::durationText(seconds(59)), QStringLiteral("59 s"));
    // Whole minutes leave out the seconds, so 60 gives "1 min" and not "1 min 0 s", while 512 is 8
    // × 60 + 32.
    EXPECT_EQ(console::durationText(seconds(60)), QStringLiteral("1 min"));
    EXPECT_EQ(console::durationText(seconds(512)), QStringLiteral("8 min 32 s"));
}

} // namespace
