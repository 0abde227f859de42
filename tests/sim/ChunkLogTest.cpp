/*
 * Pins the format of a chunk log from the inside out: the escaping of raw bytes, then one line,
 * then the file. The line and file tests expect the same escapes as the table of byte cases, so a
 * change to the escaping shows in all three. The one real line feed in a line is the one that ends
 * it; those in the chunk come out as text.
 */
#include "ChunkLog.h"

#include "ByteArrayPrinter.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct EscapeCase {
    QByteArray bytes;
    QByteArray text;
};

class ChunkEscape : public testing::TestWithParam<EscapeCase> {};

TEST_P(ChunkEscape, makesEveryByteReadableOnOneLine) {
    EXPECT_EQ(sim::ChunkLog::escape(GetParam().bytes), GetParam().text);
}

// The length 5 is needed because these bytes start with a NUL, where a plain literal would end.
INSTANTIATE_TEST_SUITE_P(Bytes, ChunkEscape,
                         testing::Values(EscapeCase{"PE61440\r\n", "PE61440\\r\\n"},
                                         EscapeCase{"++read \r\n", "++read \\r\\n"},
                                         EscapeCase{"a\\b", "a\\\\b"}, EscapeCase{"\t", "\\t"},
                                         EscapeCase{QByteArray("\x00\x1f\x7f\x80\xff", 5),
                                                    "\\x00\\x1F\\x7F\\x80\\xFF"},
                                         EscapeCase{"", ""}));

TEST(ChunkLogLine, isTheStampInMillisecondsWithThreeDecimalsThenTheChunk) {
    EXPECT_EQ(sim::ChunkLog::line(0, "x"), "0.000 x\n");
    EXPECT_EQ(sim::ChunkLog::line(5, "x"), "0.005 x\n");
    EXPECT_EQ(sim::ChunkLog::line(1234567, "PE61440\r\n"), "1234.567 PE61440\\r\\n\n");
}

TEST(ChunkLogFile, holdsEveryLineAsSoonAsItIsAppended) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("chunks.log"));
    sim::ChunkLog log;
    ASSERT_TRUE(log.open(path));
    log.append(1000, "\r++ver\r\n");
    log.append(250500, "PE61440\r\n");
    // The log is still open, so text left in its buffer would be missing here.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "1.000 \\r++ver\\r\\n\n250.500 PE61440\\r\\n\n");
}

TEST(ChunkLogFile, thatCannotBeWrittenIsReported) {
    sim::ChunkLog log;
    QString error;
    EXPECT_FALSE(log.open(QStringLiteral("/nonexistent-directory/chunks.log"), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("/nonexistent-directory/chunks.log")));
    EXPECT_FALSE(log.isOpen());
}

} // namespace
