/*
 * Tests the writers of the three image forms against bytes and lines known beforehand. ImageBytes
 * gives the low byte of each of the 2048 entries; the HEX tests look for the same bytes cut into
 * 128 records of 16, and the CSV tests look for the whole 32-bit values in 128 rows below a
 * header. Text content goes through linesOf, which checks the CR LF ends on the way, and CSV
 * content first loses its three-byte mark. The last suite follows one changed entry through all
 * three forms.
 */
#include "ImageFormats.h"
#include "SaveDoubles.h"

#include <QList>

#include <gtest/gtest.h>

#include <limits>

using image::EepromImage;
using image::filledImage;

namespace {

QByteArray repeated(const char* text, int times) {
    return QByteArray(text).repeated(times);
}

// Splitting at LF and then asking for a CR before it finds a lone LF as well as a stray CR. The
// checks do not stop the caller, which goes on with whatever lines came out.
QList<QByteArray> linesOf(const QByteArray& content) {
    EXPECT_TRUE(content.endsWith("\r\n"));
    QList<QByteArray> lines = content.split('\n');
    lines.removeLast(); // after the last LF
    for (QByteArray& line : lines) {
        EXPECT_TRUE(line.endsWith('\r')) << line.toStdString();
        line.chop(1);
        EXPECT_FALSE(line.contains('\r')) << line.toStdString();
    }
    return lines;
}

// The bytes a HEX record stands for: count, address, type, data and checksum.
QByteArray recordBytes(const QByteArray& line) {
    EXPECT_TRUE(line.startsWith(':'));
    // fromHex passes over characters that are not hex digits, so stray ones do not show here;
    // usesOnlyTheColonAndUpperCaseHexDigits looks for those.
    return QByteArray::fromHex(line.mid(1));
}

// Sixteen CSV values, all 0 but the one at column.
QByteArray zerosWith(int column, const char* value) {
    // column counts the values from 0 to 15, without the two address fields in front of them:
    // zerosWith(1, "256") gives "0,256,0" and 13 more zeros.
    QList<QByteArray> fields(16, "0");
    fields[column] = value;
    return fields.join(',');
}

} // namespace

// ---------------------------------------------------------------- ImageBytes

struct LowByteCase {
    // An entry and the byte that is left of it: 999 is 0x3E7 and leaves 0xE7, -256 is 0xFFFFFF00
    // and leaves 0x00.
    qint32 value;
    quint8 byte;
};

class ImageBytesTakesTheLowByte : public testing::TestWithParam<LowByteCase> {};

TEST_P(ImageBytesTakesTheLowByte, ofEachEntryAtItsIndex) {
    // The first and the last entry and two between them, so that an offset error at either end
    // shows.
    for (const int index : {0, 1, 1000, 2047}) {
        EepromImage eepromImage = filledImage(0x55);
        eepromImage[index] = GetParam().value;
        const QByteArray bytes = image::ImageBytes(eepromImage);
        ASSERT_EQ(bytes.size(), 2048);
        EXPECT_EQ(static_cast<quint8>(bytes[index]), GetParam().byte) << "index " << index;
        // None of the listed bytes is 0x55, so one changed entry must leave exactly 2047 of the
        // filler bytes; fewer would mean that a neighbour was touched.
        EXPECT_EQ(bytes.count('\x55'), 2047) << "index " << index;
    }
}

// The values lie on both sides of a byte's limit, below zero and at the 32-bit extremes: 1234 is
// 0x4D2 and gives 0xD2, the minimum 0x80000000 gives 0x00 and the maximum 0x7FFFFFFF gives 0xFF.
INSTANTIATE_TEST_SUITE_P(KnownValues, ImageBytesTakesTheLowByte,
                         testing::Values(LowByteCase{99, 0x63}, LowByteCase{999, 0xE7},
                                         LowByteCase{255, 0xFF}, LowByteCase{256, 0x00},
                                         LowByteCase{-256, 0x00}, LowByteCase{1234, 0xD2},
                                         LowByteCase{-1, 0xFF},
                                         LowByteCase{std::numeric_limits<qint32>::min(), 0x00},
                                         LowByteCase{std::numeric_limits<qint32>::max(), 0xFF}));

TEST(ImageBytes, keepsTheEntriesInIndexOrder) {
    EepromImage eepromImage;
    // The entries run up to 14329, far beyond a byte. As 7 and 256 share no factor, the low bytes
    // repeat only after 256 entries, so two neighbours that changed places would show.
    for (int k = 0; k < image::kImageSize; ++k)
        eepromImage[k] = k * 7;
    const QByteArray bytes = image::ImageBytes(eepromImage);
    for (int k = 0; k < image::kImageSize; ++k)
        ASSERT_EQ(static_cast<quint8>(bytes[k]), (k * 7) % 256) << "byte " << k;
}

TEST(ImageBytes, ofTheStartupImageAreAll0x63) {
    EXPECT_EQ(image::ImageBytes(filledImage(99)), QByteArray(2048, '\x63'));
}

// ---------------------------------------------------------------- HEX

TEST(HexFile, ofTheStartupImageHasTheKnownFirstAndLastRecords) {
    const QByteArray content = image::hexFileContent(filledImage(99));
    // 128 data records of 43 characters, each with CR LF, make 128 * 45 = 5760 bytes; the end
    // record with its CR LF adds 13.
    EXPECT_EQ(content.size(), 5773);
    EXPECT_EQ(image::kHexFileSize, 5773);
    const QList<QByteArray> lines = linesOf(content);
    ASSERT_EQ(lines.size(), 129);
    // 0x10 + 16 * 0x63 = 0x640, so the checksum is 0x100 - 0x40 = 0xC0. The last data record adds
    // 0x07 and 0xF0 for its address, which makes 0x737 and the checksum C9.
    EXPECT_EQ(lines[0], ":1000000063636363636363636363636363636363C0");
    EXPECT_EQ(lines[127], ":1007F00063636363636363636363636363636363C9");
    EXPECT_EQ(lines[128], ":00000001FF");
    EXPECT_TRUE(content.endsWith(":00000001FF\r\n"));
}

TEST(HexFile, hasDataRecordsOf16BytesAtOffsets0000To07F0) {
    const QList<QByteArray> lines = linesOf(image::hexFileContent(seededImage(1)));
    ASSERT_EQ(lines.size(), 129);
    for (int r = 0; r < 128; ++r) {
        // A colon and 42 digits for 21 bytes: four before the data, 16 of data and the checksum.
        ASSERT_EQ(lines[r].size(), 43) << "record " << r;
        // number gives lower case without leading zeros, so record 1 yields "10" and has to be
        // padded to "0010".
        const QByteArray address = QByteArray::number(16 * r, 16).toUpper().rightJustified(4, '0');
        EXPECT_EQ(lines[r].left(9), ":10" + address + "00") << "record " << r;
    }
    // Two starts written out in full, so that the test does not rest on its own address arithmetic
    // alone.
    EXPECT_EQ(lines[1].left(9), ":10001000");
    EXPECT_EQ(lines[127].left(9), ":1007F000");
}

TEST(HexFile, usesOnlyTheColonAndUpperCaseHexDigits) {
    const QByteArray content = image::hexFileContent(seededImage(2));
    for (const QByteArray& line : linesOf(content)) {
        EXPECT_EQ(line.count(':'), 1);
        for (const char c : line.mid(1))
            EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) << line.toStdString();
    }
}

TEST(HexFile, everyRecordSumsToZeroModulo256) {
    for (const EepromImage& eepromImage :
         {filledImage(99), filledImage(0), filledImage(255), seededImage(3), seededImage(4)}) {
        for (const QByteArray& line : linesOf(image::hexFileContent(eepromImage))) {
            // The checksum is the two's complement of the sum of the bytes before it, so a whole
            // record adds up to a multiple of 256. The end record does too: 0x01 + 0xFF = 0x100.
            unsigned sum = 0;
            for (const char byte : recordBytes(line))
                sum += static_cast<quint8>(byte);
            EXPECT_EQ(sum % 256, 0u) << line.toStdString();
        }
    }
}

TEST(HexFile, carriesImageBytesInOrder) {
    const EepromImage eepromImage = seededImage(5);
    QByteArray data;
    const QList<QByteArray> lines = linesOf(image::hexFileContent(eepromImage));
    // mid(4, 16) passes over the count, the two address bytes and the type, and stops before the
    // checksum. The loop leaves out the end record, which carries no data.
    for (int r = 0; r < 128; ++r)
        data += recordBytes(lines[r]).mid(4, 16);
    EXPECT_EQ(data, image::ImageBytes(eepromImage));
}

// ---------------------------------------------------------------- CSV

TEST(CsvFile, ofTheStartupImageIs7738BytesWithKnownRows) {
    const QByteArray content = image::csvFileContent(filledImage(99));
    // Three bytes of mark, a header of 53 characters and 128 rows of 58, each line with CR LF: 3 +
    // 55 + 128 * 60 = 7738.
    EXPECT_EQ(content.size(), 7738);
    ASSERT_TRUE(content.startsWith("\xEF\xBB\xBF"));
    const QList<QByteArray> lines = linesOf(content.mid(3));
    ASSERT_EQ(lines.size(), 129);
    EXPECT_EQ(lines[0], "Adr.Dec,Adr.Hex,0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15");
    EXPECT_EQ(lines[1], "61440,F000,99,99,99,99,99,99,99,99,99,99,99,99,99,99,99,99");
    EXPECT_EQ(lines[128], "63472,F7F0,99,99,99,99,99,99,99,99,99,99,99,99,99,99,99,99");
}

TEST(CsvFile, hasEighteenFieldsOnEveryLineAndNoTrailingComma) {
    const QByteArray content = image::csvFileContent(seededImage(6));
    for (const QByteArray& line : linesOf(content.mid(3))) {
        // 17 commas separate 18 fields, two addresses and 16 values. The count alone would accept
        // an empty last value, which the check for a trailing comma finds.
        EXPECT_EQ(line.count(','), 17) << line.toStdString();
        EXPECT_FALSE(line.endsWith(',')) << line.toStdString();
        EXPECT_FALSE(line.contains(' ')) << line.toStdString();
        EXPECT_FALSE(line.contains('"')) << line.toStdString();
    }
}

TEST(CsvFile, startsEachRowWithItsAddressInDecimalAndHex) {
    const QList<QByteArray> lines = linesOf(image::csvFileContent(seededImage(7)).mid(3));
    ASSERT_EQ(lines.size(), 129);
    for (int r = 0; r < 128; ++r) {
        // Rows are labelled from 0xF000 (61440) and not from the entry's index, so the last one
        // starts at 0xF000 + 16 * 127 = 0xF7F0. These addresses have four hex digits without
        // padding.
        const int address = 0xF000 + 16 * r;
        const QByteArray start =
            QByteArray::number(address) + "," + QByteArray::number(address, 16).toUpper() + ",";
        EXPECT_TRUE(lines[r + 1].startsWith(start)) << lines[r + 1].toStdString();
    }
    EXPECT_TRUE(lines[2].startsWith("61456,F010,"));
    EXPECT_TRUE(lines[128].startsWith("63472,F7F0,"));
}

TEST(CsvFile, holdsEveryEntryInFullAtItsRowAndColumn) {
    const EepromImage eepromImage = seededImage(8);
    const QList<QByteArray> lines = linesOf(image::csvFileContent(eepromImage).mid(3));
    for (int k = 0; k < image::kImageSize; ++k) {
        // lines[0] is the header and the first two fields are addresses: entry 1001 is in row 62
        // at column 9, which is lines[63] and fields[11].
        const QList<QByteArray> fields = lines[1 + k / 16].split(',');
        ASSERT_EQ(fields.size(), 18);
        ASSERT_EQ(fields[2 + k % 16].toInt(), eepromImage[k]) << "entry " << k;
    }
}

// ---------------------------------------------------------------- all three forms

// One entry set in an image of zeros: its byte in the BIN file, its whole HEX record line
// (checksums worked out by hand in the comments) and its whole CSV row.
struct OneEntryCase {
    int index;
    qint32 value;
    quint8 byte;
    int hexLine;
    QByteArray hexRecord;
    QByteArray csvRow;
};

class OneEntryInEachForm : public testing::TestWithParam<OneEntryCase> {};

TEST_P(OneEntryInEachForm, isTheKnownByteRecordAndRow) {
    const OneEntryCase& c = GetParam();
    EepromImage eepromImage = filledImage(0);
    eepromImage[c.index] = c.value;

    const QByteArray bytes = image::ImageBytes(eepromImage);
    EXPECT_EQ(static_cast<quint8>(bytes[c.index]), c.byte);
    // A value whose low byte is 0, such as 256, cannot be told from the zeros around it in this
    // form, so the count stays at 2048.
    EXPECT_EQ(bytes.count('\0'), c.byte == 0 ? 2048 : 2047);

    const QList<QByteArray> records = linesOf(image::hexFileContent(eepromImage));
    ASSERT_EQ(records.size(), 129);
    EXPECT_EQ(records[c.hexLine - 1], c.hexRecord);

    const QList<QByteArray> rows = linesOf(image::csvFileContent(eepromImage).mid(3));
    ASSERT_EQ(rows.size(), 129);
    // The header takes rows[0], so row 0 of the table is at index 1, whereas the HEX records begin
    // at index 0.
    EXPECT_EQ(rows[1 + c.index / 16], c.csvRow);
}

// The cases for 0x0A and 0xAB sum to 0x1A and 0xBB and so end in E6 and 45. The 32-bit minimum has
// the low byte 0x00, so its record equals the one for -256, while its CSV row still shows the
// whole number.
INSTANTIATE_TEST_SUITE_P(
    KnownEntries, OneEntryInEachForm,
    testing::Values(
        // 0x10 + 0xE7 = 0xF7, checksum 0x09
        OneEntryCase{0, 999, 0xE7, 1, ":10000000E7" + repeated("00", 15) + "09",
                     "61440,F000," + zerosWith(0, "999")},
        // 256 is byte 0x00: 0x10 + 0x10 = 0x20, checksum 0xE0
        OneEntryCase{17, 256, 0x00, 2, ":10001000" + repeated("00", 16) + "E0",
                     "61456,F010," + zerosWith(1, "256")},
        // -256 is byte 0x00 too: 0x10 + 0x07 + 0xF0 = 0x107, checksum 0xF9
        OneEntryCase{2047, -256, 0x00, 128, ":1007F000" + repeated("00", 16) + "F9",
                     "63472,F7F0," + zerosWith(15, "-256")},
        // 1234 is 0xD2: 0x10 + 0x20 + 0xD2 = 0x102, checksum 0xFE
        OneEntryCase{32, 1234, 0xD2, 3, ":10002000D2" + repeated("00", 15) + "FE",
                     "61472,F020," + zerosWith(0, "1234")},
        // -1 is 0xFF: 0x107 + 0xFF = 0x206, checksum 0xFA
        OneEntryCase{2047, -1, 0xFF, 128, ":1007F000" + repeated("00", 15) + "FFFA",
                     "63472,F7F0," + zerosWith(15, "-1")},
        // Leading zero and upper case: 0x0A is "0A", 0xAB is "AB"
        OneEntryCase{1, 0x0A, 0x0A, 1,
                     ":1000000000"
                     "0A" +
                         repeated("00", 14) + "E6",
                     "61440,F000," + zerosWith(1, "10")},
        OneEntryCase{2, 0xAB, 0xAB, 1,
                     ":100000000000"
                     "AB" +
                         repeated("00", 13) + "45",
                     "61440,F000," + zerosWith(2, "171")},
        // 0x10 + 0xF0 = 0x100: a sum of 0 gives the checksum 00, not 100
        OneEntryCase{0, 0xF0, 0xF0, 1, ":10000000F0" + repeated("00", 15) + "00",
                     "61440,F000," + zerosWith(0, "240")},
        OneEntryCase{2046, std::numeric_limits<qint32>::min(), 0x00, 128,
                     ":1007F000" + repeated("00", 16) + "F9",
                     "63472,F7F0," + zerosWith(14, "-2147483648")},
        // 0x107 + 0xFF = 0x206, checksum 0xFA
        OneEntryCase{2032, std::numeric_limits<qint32>::max(), 0xFF, 128,
                     ":1007F000FF" + repeated("00", 15) + "FA",
                     "63472,F7F0," + zerosWith(0, "2147483647")},
        // 0x10 + 0x03 + 0xE0 + 0xD2 = 0x1C5, checksum 0x3B
        OneEntryCase{1001, 1234, 0xD2, 63,
                     ":1003E000" + repeated("00", 9) + "D2" + repeated("00", 6) + "3B",
                     "62432,F3E0," + zerosWith(9, "1234")}));
