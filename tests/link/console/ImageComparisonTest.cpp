// Comparing two images: by low byte where a file keeps only bytes.
#include "ImageComparison.h"
#include "RecordingStreams.h"

#include <gtest/gtest.h>

namespace {

using console::CompareBy;
using image::ImageFormat;

// Checks the three steps of a comparison, each on its own: compareByFor picks full values or low
// bytes from the two formats, imageDifferences lists the addresses that differ under that choice,
// and reportDifferences prints such a list and turns it into an exit code. No files are needed, as
// images and differences are built in memory and the output is caught by recording streams.
TEST(ImageComparison, comparesFullValuesOnlyWhenBothSidesKeepThem) {
    // Left empty, it stands for a side that is no file. Such a side counts as keeping full values,
    // just as CSV does.
    const std::optional<ImageFormat> instrument;
    const struct {
        std::optional<ImageFormat> first;
        std::optional<ImageFormat> second;
        CompareBy by;
    } cases[] = {
        {ImageFormat::Csv, ImageFormat::Csv, CompareBy::FullValue},
        {ImageFormat::Csv, instrument, CompareBy::FullValue},
        {ImageFormat::Bin, instrument, CompareBy::LowByte},
        {ImageFormat::Hex, instrument, CompareBy::LowByte},
        {ImageFormat::Csv, ImageFormat::Bin, CompareBy::LowByte},
        {ImageFormat::Hex, ImageFormat::Csv, CompareBy::LowByte},
        {ImageFormat::Bin, ImageFormat::Hex, CompareBy::LowByte},
    };
    for (const auto& each : cases)
        EXPECT_EQ(console::compareByFor(each.first, each.second), each.by);
}

TEST(ImageComparison, findsTheAddressesThatDifferWithTheValuesCompared) {
    image::EepromImage first = image::filledImage(0x63);
    image::EepromImage second = first;
    first[0] = 1234; // low byte 0xD2
    second[0] = 0xD2;
    first[5] = -1; // low byte 0xFF
    second[5] = 0xFE;
    // The last index, F000 + 2047 = F7FF, so a loop that stops one short would miss it.
    second[2047] = 0x64;

    const QList<console::Difference> byByte =
        console::imageDifferences(first, second, CompareBy::LowByte);
    // F000 is absent because 1234 and D2 share their low byte. The size is asserted first, since
    // the lines below index the list.
    ASSERT_EQ(byByte.size(), 2);
    EXPECT_EQ(byByte[0].address, 0xF005);
    EXPECT_EQ(byByte[0].first, 0xFF);
    EXPECT_EQ(byByte[0].second, 0xFE);
    EXPECT_EQ(byByte[1].address, 0xF7FF);
    EXPECT_EQ(byByte[1].first, 0x63);
    EXPECT_EQ(byByte[1].second, 0x64);

    const QList<console::Difference> byValue =
        console::imageDifferences(first, second, CompareBy::FullValue);
    // By full value F000 joins the list, and the values reported are uncut: 1234 and -1, not D2
    // and FF.
    ASSERT_EQ(byValue.size(), 3);
    EXPECT_EQ(byValue[0].address, 0xF000);
    EXPECT_EQ(byValue[0].first, 1234);
    EXPECT_EQ(byValue[1].first, -1);
}

TEST(ImageComparison, printsEachDifferenceAndASummaryAndTellsWhetherTheyDiffer) {
    consoletest::RecordingStreams streams;
    console::ConsoleText text(streams);
    EXPECT_EQ(console::reportDifferences(text, {{0xF00A, 18, 19}, {0xF7F0, 255, 0}},
                                         CompareBy::LowByte, QStringLiteral("a.bin"),
                                         QStringLiteral("b.csv")),
              console::ExitCode::ImagesDiffer);
    EXPECT_EQ(console::reportDifferences(text, {}, CompareBy::FullValue, QStringLiteral("a.csv"),
                                         QStringLiteral("b.csv")),
              console::ExitCode::Success);
    EXPECT_EQ(streams.outLines(),
              QStringList({"F00A: a.bin 18, b.csv 19", "F7F0: a.bin 255, b.csv 0",
                           "2 of 2048 addresses differ (low bytes compared).",
                           "Equal: all 2048 addresses alike (full values compared)."}));
    EXPECT_TRUE(streams.err().isEmpty());
}

} // namespace
