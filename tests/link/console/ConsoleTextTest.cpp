// What the console prints where: results on standard output, notes and
// progress on standard error, a terminal's progress line redrawn in place.
#include "ConsoleText.h"
#include "RecordingStreams.h"

#include <gtest/gtest.h>

namespace {

using consoletest::RecordingStreams;

TEST(ConsoleText, putsResultsOnStandardOutputAndNotesOnStandardError) {
    RecordingStreams streams;
    console::ConsoleText text(streams);
    text.result(QStringLiteral("Saved a.bin"));
    text.note(QStringLiteral("Could not find GPIB devices\r\nPlease, check it and try again."));
    EXPECT_EQ(streams.out(), QByteArray("Saved a.bin\n"));
    EXPECT_EQ(streams.err(),
              QByteArray("Could not find GPIB devices\nPlease, check it and try again.\n"));
}

TEST(ConsoleText, onATerminalRedrawsTheProgressLineAndEndsItBeforeAnythingElse) {
    RecordingStreams streams(true);
    console::ConsoleText text(streams);
    text.progress(QStringLiteral("Reading: 1 %"));
    text.progress(QStringLiteral("Reading: 2 %"));
    text.result(QStringLiteral("Saved a.bin"));
    text.note(QStringLiteral("done"));
    EXPECT_EQ(streams.err(), QByteArray("\rReading: 1 %\x1b[K\rReading: 2 %\x1b[K\ndone\n"));
    EXPECT_EQ(streams.out(), QByteArray("Saved a.bin\n"));
}

} // namespace
