// Files that are not an image: one message each, naming the file, the line where one applies
// and what is wrong.

#include "ImageFileText.h"
#include "ImageFormats.h"
#include "ImageReaders.h"
#include "SaveDoubles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

// The intact file that the HEX cases damage. It has 129 lines, and list index n is line n + 1 of
// the file: data records at 0 to 127, the end record at 128.
const QList<QByteArray> kHexLines = textLines(image::hexFileContent(image::filledImage(99)));
// The byte order mark is cut off so that index 0 is the plain header, with the rows at 1 to 128.
const QList<QByteArray> kCsvLines = textLines(image::csvFileContent(image::filledImage(99)).mid(3));

QByteArray hex(const QList<QByteArray>& lines) {
    return joinedLines(lines);
}

// Puts back the mark that kCsvLines lost, so that unedited lines give the writer's file again and
// a case differs from it by its edit alone.
QByteArray csv(const QList<QByteArray>& lines) {
    return "\xEF\xBB\xBF" + joinedLines(lines);
}

// Row r of the all-99 table with one field changed: 0 and 1 are the addresses, 2 to 17 the
// values.
QByteArray csvRow(int row, int field, const QByteArray& text) {
    // The header is at index 0, so row 8, the one for F080, is kCsvLines[9].
    QList<QByteArray> fields = kCsvLines[1 + row].split(',');
    fields[field] = text;
    return fields.join(',');
}

// 0x63 is 99, the value the intact file holds at each address, so an added record is wrong by its
// place or length and not by its data.
QByteArray bytes99(int count) {
    return QByteArray(count, '\x63');
}

} // namespace

// One faulty file and the message expected for it. The texts behind the pointers are string
// literals, which stay valid for the whole run.
struct FaultCase {
    // Becomes part of the test's name through the lambda at the end of each suite, so it may hold
    // only letters, digits and underscores, and must not occur twice in one suite.
    const char* name;
    // The extension decides which form the content is read as, and the name comes back at the
    // start of the message.
    const char* fileName;
    // nullopt: no file of that name.
    std::optional<QByteArray> content;
    // The complete text, with the line number where there is one, so a change of wording in the
    // reader has to be made here too.
    const char* message;
};

// GoogleTest finds this function by the type of its argument, so it has to stay in the namespace
// of FaultCase. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const FaultCase& c, std::ostream* out) {
    *out << c.name;
}

// Relative names, so that each message can be written out whole.
class ReadFaultyFile : public testing::TestWithParam<FaultCase> {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        // Has to be read before the folder is changed, because TearDown goes back to it.
        m_previous = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(m_dir.path()));
    }
    // Runs before m_dir is destroyed and deletes its folder, so the process does not stay in a
    // folder that is gone. On Windows the current folder could not be deleted at all.
    void TearDown() override { QDir::setCurrent(m_previous); }

private:
    // Each case gets its own fixture and with it an empty folder, so a file left by one case
    // cannot stand in for the missing file of another.
    QTemporaryDir m_dir;
    QString m_previous;
};

TEST_P(ReadFaultyFile, givesNoImageAndOneMessageThatSaysWhere) {
    const FaultCase& c = GetParam();
    // An empty array counts as content and writes an empty file; only nullopt writes none.
    if (c.content)
        writeFile(c.fileName, *c.content);
    const image::ImageReadResult result = image::readImageFile(c.fileName);
    EXPECT_FALSE(result.image);
    // The name is given back just as it was passed in, so the path of the temporary folder,
    // different on each run, stays out of the message.
    EXPECT_EQ(result.error.file, c.fileName);
    EXPECT_EQ(result.error.message(), QString(c.message));
}

INSTANTIATE_TEST_SUITE_P(
    Hex, ReadFaultyFile,
    testing::Values(
        // Lines of 45 bytes with CR LF: 10 bytes of the third line are left.
        FaultCase{"truncatedInARecord", "image.hex",
                  image::hexFileContent(image::filledImage(99)).left(100),
                  "image.hex, line 3: odd number of hex digits (9)"},
        FaultCase{"truncatedAfterARecord", "image.hex", hex(kHexLines.mid(0, 128)),
                  "image.hex: no end record (:00000001FF)"},
        // 0x10 + 0x01 + 16 * 0x63 = 0x641; 0x100 - 0x41 = 0xBF
        FaultCase{"badChecksum", "image.hex",
                  hex(replacedLine(kHexLines, 17, kHexLines[16].chopped(2) + "3A")),
                  "image.hex, line 17: record checksum is 3A, should be BF"},
        FaultCase{"lengthNotMatchingTheRecord", "image.hex",
                  hex(replacedLine(kHexLines, 2, ":10001000" + bytes99(15).toHex() + "00")),
                  "image.hex, line 2: record length says 16 data bytes, the line holds 15"},
        FaultCase{"recordTooShort", "image.hex", hex(insertedLine(kHexLines, 5, ":000000")),
                  "image.hex, line 5: record too short: 3 bytes, a record has at least 5"},
        FaultCase{"lineWithoutColon", "image.hex",
                  hex(replacedLine(kHexLines, 2, kHexLines[1].mid(1))),
                  "image.hex, line 2: does not start with ':'"},
        FaultCase{
            "notAHexDigit", "image.hex",
            hex(replacedLine(kHexLines, 2, kHexLines[1].left(11) + "G" + kHexLines[1].mid(12))),
            "image.hex, line 2: character 12, 'G', is not a hex digit"},
        FaultCase{"emptyLineBetweenRecords", "image.hex", hex(insertedLine(kHexLines, 3, "")),
                  "image.hex, line 3: empty line where a record should be"},
        // objcopy --set-start writes this start segment address record.
        FaultCase{"startSegmentAddressRecord", "image.hex",
                  hex(insertedLine(kHexLines, 129, ":0400000300000100F8")),
                  "image.hex, line 129: record type 03 is not allowed in an image (only 00 "
                  "data, 01 end, 02 and 04 extended address)"},
        FaultCase{"startLinearAddressRecord", "image.hex",
                  hex(insertedLine(kHexLines, 1, hexRecord(0, 0x05, QByteArray(4, '\0')))),
                  "image.hex, line 1: record type 05 is not allowed in an image (only 00 "
                  "data, 01 end, 02 and 04 extended address)"},
        FaultCase{"extendedAddressOfThreeBytes", "image.hex",
                  hex(insertedLine(kHexLines, 1, hexRecord(0, 0x04, QByteArray(3, '\0')))),
                  "image.hex, line 1: extended address record holds 3 bytes, should hold 2"},
        FaultCase{"dataPastTheImage", "image.hex",
                  hex(insertedLine(kHexLines, 129, hexRecord(0x0800, 0x00, bytes99(1)))),
                  "image.hex, line 129: data at 0800 lies outside the image (0000 to 07FF)"},
        FaultCase{"recordRunningPastTheImage", "image.hex",
                  hex(replacedLine(kHexLines, 128, hexRecord(0x07F8, 0x00, bytes99(16)))),
                  "image.hex, line 128: data at 0800 lies outside the image (0000 to 07FF)"},
        FaultCase{"linearAddressBeyondTheImage", "image.hex",
                  hex(insertedLine(kHexLines, 1, ":020000040001F9")),
                  "image.hex, line 2: data at 00010000 lies outside the image (0000 to 07FF)"},
        // What objcopy writes for data at 0x10000.
        FaultCase{"segmentAddressBeyondTheImage", "image.hex",
                  hex(insertedLine(kHexLines, 1, ":020000021000EC")),
                  "image.hex, line 2: data at 00010000 lies outside the image (0000 to 07FF)"},
        FaultCase{"missingRecord", "image.hex", hex(removedLine(kHexLines, 5)),
                  "image.hex: no data for address 0040 and 15 more"},
        FaultCase{"missingByte", "image.hex",
                  hex(replacedLine(kHexLines, 128, hexRecord(0x07F0, 0x00, bytes99(15)))),
                  "image.hex: no data for address 07FF"},
        FaultCase{"doubledByte", "image.hex",
                  hex(insertedLine(kHexLines, 129, hexRecord(0x0005, 0x00, bytes99(1)))),
                  "image.hex, line 129: address 0005 is given again (first on line 1)"},
        FaultCase{"endRecordWithData", "image.hex",
                  hex(replacedLine(kHexLines, 129, hexRecord(0, 0x01, bytes99(1)))),
                  "image.hex, line 129: end record holds data"},
        FaultCase{"recordAfterTheEnd", "image.hex",
                  hex(kHexLines) + hexRecord(0x0000, 0x00, bytes99(1)) + "\r\n",
                  "image.hex, line 130: text after the end record"},
        FaultCase{"emptyHex", "image.hex", QByteArray(), "image.hex: the file is empty"}),
    [](const testing::TestParamInfo<FaultCase>& test) { return test.param.name; });

INSTANTIATE_TEST_SUITE_P(
    Csv, ReadFaultyFile,
    testing::Values(
        // Line 10 should hold the row for F080 (61568); the next row moved up.
        FaultCase{"rowMissing", "image.csv", csv(removedLine(kCsvLines, 10)),
                  "image.csv, line 10: row starts at '61584', should start at 61568 (a row "
                  "missing, doubled or out of order)"},
        // Text from the file is never taken for a placeholder of the message.
        FaultCase{"rowStartingWithAPlaceholder", "image.csv",
                  csv(replacedLine(kCsvLines, 2, csvRow(0, 0, "%1"))),
                  "image.csv, line 2: row starts at '%1', should start at 61440 (a row missing, "
                  "doubled or out of order)"},
        FaultCase{"lastRowMissing", "image.csv", csv(kCsvLines.mid(0, 128)),
                  "image.csv, line 129: file ends before the row for F7F0"},
        FaultCase{"rowDoubled", "image.csv", csv(kCsvLines + QList<QByteArray>{kCsvLines[128]}),
                  "image.csv, line 130: more lines after the last row (F7F0)"},
        FaultCase{"blankLineAfterTheLastRow", "image.csv", csv(kCsvLines) + "\r\n",
                  "image.csv, line 130: more lines after the last row (F7F0)"},
        FaultCase{"headerWithSemicolons", "image.csv",
                  csv(replacedLine(kCsvLines, 1, QByteArray(kCsvLines[0]).replace(',', ';'))),
                  "image.csv, line 1: header is "
                  "'Adr.Dec;Adr.Hex;0;1;2;3;4;5;6;7;8;9;10;11;12;13;14;15', should be "
                  "'Adr.Dec,Adr.Hex,0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15'"},
        FaultCase{"headerTooLong", "image.csv",
                  csv(replacedLine(kCsvLines, 1, kCsvLines[0] + ",16,17,18")),
                  "image.csv, line 1: header is "
                  "'Adr.Dec,Adr.Hex,0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,'..., should "
                  "be 'Adr.Dec,Adr.Hex,0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15'"},
        FaultCase{"onlyTheByteOrderMark", "image.csv", QByteArray("\xEF\xBB\xBF"),
                  "image.csv, line 1: file ends before the header"},
        FaultCase{"valueWithADecimalPoint", "image.csv",
                  csv(replacedLine(kCsvLines, 3, csvRow(1, 4, "1.5"))),
                  "image.csv, line 3: value '1.5' for F012 is not a whole number"},
        FaultCase{"valueEmpty", "image.csv", csv(replacedLine(kCsvLines, 2, csvRow(0, 2, ""))),
                  "image.csv, line 2: value '' for F000 is not a whole number"},
        FaultCase{"valueWithATab", "image.csv",
                  csv(replacedLine(kCsvLines, 129, csvRow(127, 17, "\t7"))),
                  "image.csv, line 129: value '\\x097' for F7FF is not a whole number"},
        FaultCase{"valueWithAPlus", "image.csv",
                  csv(replacedLine(kCsvLines, 2, csvRow(0, 3, "+7"))),
                  "image.csv, line 2: value '+7' for F001 is not a whole number"},
        FaultCase{"valueBeyond32Bits", "image.csv",
                  csv(replacedLine(kCsvLines, 2, csvRow(0, 3, "2147483648"))),
                  "image.csv, line 2: value '2147483648' for F001 is outside the 32-bit range"},
        FaultCase{"valueBelow32Bits", "image.csv",
                  csv(replacedLine(kCsvLines, 2, csvRow(0, 3, "-2147483649"))),
                  "image.csv, line 2: value '-2147483649' for F001 is outside the 32-bit "
                  "range"},
        FaultCase{"wrongHexAddress", "image.csv",
                  csv(replacedLine(kCsvLines, 3, csvRow(1, 1, "F000"))),
                  "image.csv, line 3: hex address is 'F000', should be F010"},
        FaultCase{"rowOf17Fields", "image.csv",
                  csv(replacedLine(kCsvLines, 4, kCsvLines[3].chopped(3))),
                  "image.csv, line 4: row has 17 fields, should have 18"},
        FaultCase{"emptyCsv", "image.csv", QByteArray(), "image.csv: the file is empty"}),
    [](const testing::TestParamInfo<FaultCase>& test) { return test.param.name; });

// The limit itself is allowed: 1024 * 1024 bytes fail by the BIN length, and one byte more fails
// as too large rather than for a bad header. An empty file gets a message of its own instead of a
// byte count. The .txt file holds a complete image, so nothing but its name can be at fault. The
// message for the missing file ends in the system's own error text.
INSTANTIATE_TEST_SUITE_P(
    BinAndFiles, ReadFaultyFile,
    testing::Values(
        FaultCase{"binOneByteShort", "image.bin", QByteArray(2047, '\0'),
                  "image.bin: holds 2047 bytes, should hold exactly 2048"},
        FaultCase{"binOneByteLong", "image.bin", QByteArray(2049, '\0'),
                  "image.bin: holds 2049 bytes, should hold exactly 2048"},
        FaultCase{"emptyBin", "image.bin", QByteArray(), "image.bin: the file is empty"},
        // At the size limit a file is still read, and judged by its form.
        FaultCase{"binAtTheSizeLimit", "image.bin", QByteArray(1024 * 1024, '\0'),
                  "image.bin: holds 1048576 bytes, should hold exactly 2048"},
        FaultCase{"beyondTheSizeLimit", "image.csv", QByteArray(1024 * 1024 + 1, ','),
                  "image.csv: larger than 1 MiB, far too large for an image"},
        FaultCase{"unknownExtension", "image.txt", image::ImageBytes(image::filledImage(99)),
                  "image.txt: unknown file type, the name must end in .bin, .hex or .csv"},
        FaultCase{"missingFile", "absent.bin", std::nullopt,
                  "absent.bin: cannot be opened: No such file or directory"}),
    [](const testing::TestParamInfo<FaultCase>& test) { return test.param.name; });

// A pipe would otherwise keep the reader waiting for a writer that never comes.
TEST(ReadNotAFile, isRefusedByNameBeforeItIsOpened) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Folder and pipe both have an extension the reader knows, so the refusal cannot come from the
    // name.
    const QString folder = dir.filePath("backup.hex");
    ASSERT_TRUE(QDir().mkdir(folder));
    QStringList paths{folder};
#ifdef Q_OS_UNIX
    // The pipe is made by a POSIX call, so on other systems the folder is the only path tried.
    const QString pipe = dir.filePath("backup.bin");
    // Mode 0600 lets the owner read and write, so the refusal is not a matter of missing rights.
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    paths += pipe;
#endif
    for (const QString& path : paths) {
        // Should the reader ever open the pipe first, this test would hang here rather than fail.
        const image::ImageReadResult result = image::readImageFile(path);
        EXPECT_FALSE(result.image);
        // The paths are absolute here, and the message repeats them in full.
        EXPECT_EQ(result.error.message(), path + ": not a file but a folder, device or pipe");
    }
}
