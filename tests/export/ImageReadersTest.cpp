// Reading the three file forms back: what our writers wrote, and what other tools may make of
// it, gives the image again.

#include "ImageReaders.h"
#include "ImageFileText.h"
#include "ImageFormats.h"
#include "SaveDoubles.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <optional>

using image::EepromImage;
using image::ImageFormat;

namespace {

// Values beyond a byte: negative ones, the mark of a missing value and the 32-bit extremes.
EepromImage wideValues() {
    // The seed is fixed because the cases call this function once for the content and again for
    // the expected image, and the two must agree.
    EepromImage result = seededImage(20240611);
    result[0] = image::kMissingValue;
    result[1] = std::numeric_limits<qint32>::min();
    result[2047] = std::numeric_limits<qint32>::max();
    return result;
}

// What the BIN and HEX files keep of an image: the low byte of each entry.
EepromImage lowBytes(const EepromImage& eepromImage) {
    EepromImage result;
    // The cast takes each value modulo 256, so no entry is negative afterwards: -1 becomes 255 and
    // 1234 becomes 210.
    for (int k = 0; k < image::kImageSize; ++k)
        result[k] = static_cast<quint8>(eepromImage[k]);
    return result;
}

QByteArray bytesOf(const EepromImage& eepromImage) {
    return image::ImageBytes(eepromImage);
}

} // namespace

// ---------------------------------------------------------------- the form by the name

struct FormatByNameCase {
    const char* path;
    // nullopt where the name does not tell the form.
    std::optional<ImageFormat> format;
};

class FormatFromPath : public testing::TestWithParam<FormatByNameCase> {};

TEST_P(FormatFromPath, goesByTheExtensionInAnyCase) {
    EXPECT_EQ(image::formatFromPath(GetParam().path), GetParam().format) << GetParam().path;
}

// What follows the last dot of the file name counts: "cal.2024.csv" is CSV, while "image.bin.txt"
// is nothing known. "bin" has no dot and so no extension, and the dot in "hex.d/image" belongs to
// the folder.
INSTANTIATE_TEST_SUITE_P(Names, FormatFromPath,
                         testing::Values(FormatByNameCase{"image.bin", ImageFormat::Bin},
                                         FormatByNameCase{"IMAGE.BIN", ImageFormat::Bin},
                                         FormatByNameCase{"/backups/2955/cal.Hex",
                                                          ImageFormat::Hex},
                                         FormatByNameCase{"cal.2024.csv", ImageFormat::Csv},
                                         FormatByNameCase{"cal.CSV", ImageFormat::Csv},
                                         FormatByNameCase{"image.txt", std::nullopt},
                                         FormatByNameCase{"image.bin.txt", std::nullopt},
                                         FormatByNameCase{"image.binary", std::nullopt},
                                         FormatByNameCase{"bin", std::nullopt},
                                         FormatByNameCase{"hex.d/image", std::nullopt},
                                         FormatByNameCase{"", std::nullopt}));

// ---------------------------------------------------------------- files that are an image

struct ReadCase {
    // Used as the test's name, so it must be unique within its suite.
    const char* name;
    const char* fileName;
    QByteArray content;
    // For BIN and HEX files of wider values this is the image cut down by lowBytes, not the one
    // that was written.
    EepromImage expected;
};

void PrintTo(const ReadCase& c, std::ostream* out) {
    *out << c.name;
}

class ReadImageFile : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadImageFile, givesTheImageTheFileHolds) {
    const ReadCase& c = GetParam();
    // Each case has its own folder, deleted when dir goes out of scope, so many cases can share
    // one file name.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(c.fileName);
    writeFile(path, c.content);

    const image::ImageReadResult result = image::readImageFile(path);
    // Has to be an assertion that stops the test, because the next line dereferences the optional.
    ASSERT_TRUE(result.image) << result.error.message().toStdString();
    EXPECT_EQ(*result.image, c.expected);
}

// shuffledBytes holds values from 0 to 255, which all three forms give back unchanged. Calling it
// twice with one seed gives the content and the image to compare with.
INSTANTIATE_TEST_SUITE_P(
    OurFiles, ReadImageFile,
    testing::Values(
        ReadCase{"binOfBytes", "image.bin", image::ImageBytes(shuffledBytes(1)), shuffledBytes(1)},
        ReadCase{"hexOfBytes", "image.hex", image::hexFileContent(shuffledBytes(2)),
                 shuffledBytes(2)},
        ReadCase{"csvOfBytes", "image.csv", image::csvFileContent(shuffledBytes(3)),
                 shuffledBytes(3)},
        ReadCase{"upperCaseExtension", "IMAGE.HEX", image::hexFileContent(shuffledBytes(4)),
                 shuffledBytes(4)},
        ReadCase{"startupImage", "image.bin", image::ImageBytes(image::filledImage(99)),
                 image::filledImage(99)},
        // The CSV file holds every value in full, the other two only its low byte.
        ReadCase{"csvOfWideValues", "image.csv", image::csvFileContent(wideValues()), wideValues()},
        ReadCase{"binOfWideValues", "image.bin", image::ImageBytes(wideValues()),
                 lowBytes(wideValues())},
        ReadCase{"hexOfWideValues", "image.hex", image::hexFileContent(wideValues()),
                 lowBytes(wideValues())},
        ReadCase{"csvOfMissingValues", "image.csv",
                 image::csvFileContent(image::filledImage(image::kMissingValue)),
                 image::filledImage(image::kMissingValue)}),
    [](const testing::TestParamInfo<ReadCase>& test) { return test.param.name; });

// ---------------------------------------------------------------- rewritten by another tool

namespace {

// Byte values only, because a HEX file could not give back anything wider; the CSV sample can use
// wideValues.
const EepromImage kHexSample = shuffledBytes(5);
// Must stay below kHexSample: such variables are initialized in the order of their definitions
// within the file.
const QByteArray kOurHex = image::hexFileContent(kHexSample);
const QByteArray kOurCsv = image::csvFileContent(wideValues());

// content is a copy, since replace changes the array it is called on and the constants must stay
// as they are.
QByteArray withLineFeeds(QByteArray content) {
    return content.replace("\r\n", "\n");
}

// Our records, last first: a reader must place each by its address, not by its turn.
QByteArray hexRecordsReversed() {
    QList<QByteArray> lines = textLines(kOurHex);
    // The end record keeps its place at the end; records after it would be refused.
    std::reverse(lines.begin(), lines.end() - 1);
    return joinedLines(lines);
}

// The second half of the image behind an extended segment address of 0x0040 (0x0400), its
// records at offsets from 0 again.
QByteArray hexSecondHalfInASegment() {
    const QByteArray bytes = bytesOf(kHexSample);
    QList<QByteArray> lines = textLines(hexFile(bytes.left(1024), 16));
    // hexFile closes each half with an end record, and the first one has to go, or the second half
    // would come after the end.
    lines.removeLast();
    // A segment address counts in steps of 16 bytes: 0x0040 * 16 = 0x0400, just behind the 1024
    // bytes of the first half.
    lines += hexRecord(0, 0x02, QByteArray::fromHex("0040"));
    lines += textLines(hexFile(bytes.mid(1024), 16));
    return joinedLines(lines);
}

} // namespace

// Record lengths of 7 and 255 do not divide 2048, so the last records hold 4 and 8 bytes; 255 is
// also the most a count byte can say. Blank lines, even with a space and a tab, may follow the HEX
// end record, whereas a CSV file with a blank line after its last row is refused. Replacing ",F"
// reaches just the hex addresses, because the values are decimal and the header has no such text.
INSTANTIATE_TEST_SUITE_P(
    Tolerated, ReadImageFile,
    testing::Values(
        ReadCase{"hexInLowerCase", "image.hex", kOurHex.toLower(), kHexSample},
        ReadCase{"hexWithLineFeeds", "image.hex", withLineFeeds(kOurHex), kHexSample},
        ReadCase{"hexWithoutFinalLineEnd", "image.hex", kOurHex.chopped(2), kHexSample},
        ReadCase{"hexWithBlankLinesAfterTheEnd", "image.hex", kOurHex + "\r\n \t\r\n\n",
                 kHexSample},
        ReadCase{"hexOf32ByteRecords", "image.hex", hexFile(bytesOf(kHexSample), 32), kHexSample},
        ReadCase{"hexOf7ByteRecords", "image.hex", hexFile(bytesOf(kHexSample), 7), kHexSample},
        ReadCase{"hexOf255ByteRecords", "image.hex", hexFile(bytesOf(kHexSample), 255), kHexSample},
        ReadCase{"hexRecordsInReverse", "image.hex", hexRecordsReversed(), kHexSample},
        ReadCase{"hexWithZeroLinearAddress", "image.hex", ":020000040000FA\r\n" + kOurHex,
                 kHexSample},
        ReadCase{"hexWithZeroSegmentAddress", "image.hex", ":020000020000FC\r\n" + kOurHex,
                 kHexSample},
        ReadCase{"hexWithASegmentInsideTheImage", "image.hex", hexSecondHalfInASegment(),
                 kHexSample},
        ReadCase{"csvWithLineFeeds", "image.csv", withLineFeeds(kOurCsv), wideValues()},
        ReadCase{"csvWithoutFinalLineEnd", "image.csv", kOurCsv.chopped(2), wideValues()},
        ReadCase{"csvWithoutByteOrderMark", "image.csv", kOurCsv.mid(3), wideValues()},
        ReadCase{"csvWithLowerCaseHexAddresses", "image.csv",
                 QByteArray(kOurCsv).replace(",F", ",f"), wideValues()}),
    [](const testing::TestParamInfo<ReadCase>& test) { return test.param.name; });
