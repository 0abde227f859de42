// Replies cut into lines: every text the stock adapter was recorded sending,
// cut at every position, gives the same replies as the text in one piece;
// line ends, NULs, noise, and a line the caller ends.
#include "ReplyFramer.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <gtest/gtest.h>

namespace {

using Replies = QList<QByteArray>;

// One framer takes the pieces in turn, so a line or line end cut between two pieces is carried
// over inside it. The framer's endLine is not called here: a text that stops before its line end
// gives no reply, which is why the table pairs "6" with an empty list.
Replies feed(ReplyFramer& framer, const QList<QByteArray>& pieces) {
    Replies replies;
    for (const QByteArray& piece : pieces)
        replies += framer.take(piece);
    return replies;
}

// Every text the adapter sent in the recordings of the stock firmware, and
// the replies it holds.
const QList<std::pair<QByteArray, Replies>> kRecordedTexts = {
    {"\n", {""}},
    {"\r\n", {""}},
    {"1\r\n", {"1"}},
    {"114\r\n", {"114"}},
    {"1200\r\n", {"1200"}},
    {"138\r", {"138"}},
    {"138\r\n", {"138"}},
    {"185\r\n", {"185"}},
    {"189\r\n96\r\n", {"189", "96"}},
    {"191\r\n", {"191"}},
    {"2\r\n", {"2"}},
    {"22\r\n", {"22"}},
    {"221\r\n", {"221"}},
    {"23\r\n", {"23"}},
    {"27\r\n", {"27"}},
    {"27\r\n27\r\n", {"27", "27"}},
    {"35\r\n", {"35"}},
    {"6", {}},
    {"6\r\n", {"6"}},
    {"AR488 GPIB controller, ver. 0.53.04, 13/04/2025\r\n",
     {"AR488 GPIB controller, ver. 0.53.04, 13/04/2025"}},
    {"Missing parameter\r\n", {"Missing parameter"}},
    {"Transmit failed!\r\n\r\n", {"Transmit failed!", ""}},
    {"Unrecognized command\r\n", {"Unrecognized command"}},
};

// The NUL has to be replaced as well: the tests print the result through constData() as a C
// string, and a raw NUL would cut the failure message short there.
QByteArray printable(const QByteArray& text) {
    QByteArray shown = text;
    return shown.replace('\r', "\\r").replace('\n', "\\n").replace('\0', "\\0");
}

TEST(ReplyFramer, theTableHoldsEveryTextOfTheRecordings) {
    QSet<QByteArray> recorded;
    const QDir transcripts(QStringLiteral(SIM_TRANSCRIPTS_DIR));
    for (const QString& name : transcripts.entryList({QStringLiteral("*.jsonl")})) {
        QFile file(transcripts.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        // The piece after a closing newline is empty. It parses to a null document whose object
        // has no "dir", so it is passed over and needs no check of its own.
        for (const QByteArray& line : file.readAll().split('\n')) {
            const QJsonObject event = QJsonDocument::fromJson(line).object();
            if (event.value(QStringLiteral("dir")).toString() == QStringLiteral("from adapter"))
                recorded.insert(event.value(QStringLiteral("data")).toString().toLatin1());
        }
    }
    // A missing directory gives an empty list of names and no error. Stopping here tells that case
    // apart from a table that differs from the recordings.
    ASSERT_FALSE(recorded.isEmpty());
    QSet<QByteArray> tabled;
    for (const auto& [text, replies] : kRecordedTexts)
        tabled.insert(text);
    // Equality works both ways: a recorded text missing from the table fails, and so does a tabled
    // text that no recording holds. Order and repeats don't count in a set.
    EXPECT_EQ(recorded, tabled);
}

TEST(ReplyFramer, givesTheSameRepliesForEveryCutOfEveryRecordedText) {
    for (const auto& [text, replies] : kRecordedTexts) {
        // Two cuts make three pieces, and equal cuts or cuts at the ends make some of them empty.
        // With "1\r\n" cut at 2 and 2 the pieces are "1\r", "" and "\n": the empty one must not
        // part the CR from its LF, or an empty reply would follow "1".
        for (qsizetype first = 0; first <= text.size(); ++first) {
            for (qsizetype second = first; second <= text.size(); ++second) {
                ReplyFramer framer;
                EXPECT_EQ(feed(framer, {text.left(first), text.mid(first, second - first),
                                        text.mid(second)}),
                          replies)
                    << printable(text).constData() << " cut at " << first << " and " << second;
            }
        }
    }
}

TEST(ReplyFramer, joinsTheLinesOfATranscriptCutByEveryPoll) {
    // Texts of the recordings one after another, as a session sends them.
    const QByteArray stream = "AR488 GPIB controller, ver. 0.53.04, 13/04/2025\r\n"
                              "Missing parameter\r\n6\r\n27\r\n27\r\n189\r\n96\r\n";
    const Replies replies = {"AR488 GPIB controller, ver. 0.53.04, 13/04/2025",
                             "Missing parameter",
                             "6",
                             "27",
                             "27",
                             "189",
                             "96"};
    // Step 1 hands over single bytes, the last step the whole stream at once. The final piece may
    // be shorter than the step, as mid() stops at the end of the stream.
    for (qsizetype step = 1; step <= stream.size(); ++step) {
        ReplyFramer framer;
        QList<QByteArray> pieces;
        for (qsizetype at = 0; at < stream.size(); at += step)
            pieces.append(stream.mid(at, step));
        EXPECT_EQ(feed(framer, pieces), replies) << "pieces of " << step;
    }
}

// Two different end bytes in a row make one line end, two equal ones make two. So "12\r\r\n" ends
// "12" at the first CR, and the CR LF after it ends an empty line. A finished pair takes no third
// byte: in "12\r\n\r" the last CR ends an empty line.
TEST(ReplyFramer, takesEachLineEndAsOneAndKeepsEmptyLines) {
    const struct {
        QByteArray bytes;
        Replies replies;
    } cases[] = {
        {"12\r\n34\r\n", {"12", "34"}},
        {"12\n34\n", {"12", "34"}},
        {"12\r34\r", {"12", "34"}},
        // LF CR is one line end too, as an adapter set to "++eor 4" sends it.
        {"12\n\r34\n\r", {"12", "34"}},
        {"\n\r\n\r", {"", ""}},
        {"12\r\n\r", {"12", ""}},
        {"\r\n\r\n", {"", ""}},
        {"12\r\r\n", {"12", ""}},
        {"1 2\r\n", {"1 2"}},
        {"\r\n12", {""}},
    };
    for (const auto& each : cases) {
        ReplyFramer framer;
        EXPECT_EQ(framer.take(each.bytes), each.replies) << printable(each.bytes).constData();
    }
}

TEST(ReplyFramer, aNulEndsTheTextPaddingIsFineAndTextAfterItIsNoise) {
    // The lengths are given because a QByteArray made from a bare literal would stop at the first
    // NUL. The last case shows that noise costs just its own line: "7" still comes through.
    const struct {
        QByteArray bytes;
        Replies replies;
    } cases[] = {
        {QByteArray("12\0\r\n", 5), {"12"}},      {QByteArray("12\0\0\0\r\n", 7), {"12"}},
        {QByteArray("\0\r\n", 3), {""}},          {QByteArray("12\0x\r\n", 6), {}},
        {QByteArray("1\0 2\r\n7\r\n", 9), {"7"}},
    };
    for (const auto& each : cases) {
        ReplyFramer framer;
        EXPECT_EQ(framer.take(each.bytes), each.replies) << printable(each.bytes).constData();
    }
}

TEST(ReplyFramer, aLineTooLongIsNoiseUpToItsEndAcrossBlocks) {
    ReplyFramer framer;
    const QByteArray longest(ReplyFramer::kMaxLineLength, '7');
    // The limit is inclusive: a line of exactly kMaxLineLength bytes is a reply, and one byte more
    // makes it noise.
    EXPECT_EQ(framer.take(longest + "\r\n"), Replies{longest});
    EXPECT_TRUE(framer.take(longest).isEmpty());
    EXPECT_TRUE(framer.take("8").isEmpty());
    // A line already known to be noise still counts as under way until its end comes; that end
    // then gives no reply, not even an empty one.
    EXPECT_TRUE(framer.lineUnderWay());
    EXPECT_TRUE(framer.take("5\r\n").isEmpty());
    EXPECT_EQ(framer.take("6\r\n"), Replies{"6"});
    // Noise that never ends gives nothing when the caller ends it either.
    framer.take(longest + "99");
    EXPECT_EQ(framer.endLine(), std::nullopt);
    EXPECT_FALSE(framer.lineUnderWay());
}

TEST(ReplyFramer, aLineWithoutItsEndIsAReplyOnlyWhenTheCallerEndsIt) {
    ReplyFramer framer;
    EXPECT_TRUE(framer.take("12").isEmpty());
    EXPECT_TRUE(framer.lineUnderWay());
    EXPECT_TRUE(framer.take("3").isEmpty());
    EXPECT_EQ(framer.endLine(), QByteArray("123"));
    EXPECT_FALSE(framer.lineUnderWay());
    // With no line under way there is nothing to end, so the result is nullopt and not an empty
    // reply; an empty reply comes from a line end that was received.
    EXPECT_EQ(framer.endLine(), std::nullopt);
    // Ended, the line is over: what follows is a line of its own.
    EXPECT_EQ(framer.take("4\r\n"), Replies{"4"});
}

// Cut at 2, the first piece already gives "6" on its lone CR or LF. The second piece then starts
// with the other half, which must be swallowed, or an empty reply would come between "6" and "7".
TEST(ReplyFramer, theOtherHalfOfALineEndCutByAPollBelongsToIt) {
    for (const QByteArray& text : {QByteArray("6\r\n7\r\n"), QByteArray("6\n\r7\n\r")}) {
        for (qsizetype cut = 0; cut <= text.size(); ++cut) {
            ReplyFramer framer;
            EXPECT_EQ(feed(framer, {text.left(cut), text.mid(cut)}), Replies({"6", "7"}))
                << printable(text).constData() << " cut at " << cut;
        }
    }
}

TEST(ReplyFramer, clearingDropsTheLineUnderWayButNotTheLineEndBegun) {
    ReplyFramer framer;
    // "Missing parameter\r" ends a line; its "\n" comes after the caller moved on.
    EXPECT_EQ(framer.take("Missing parameter\r"), Replies{"Missing parameter"});
    // If this forgot the CR, the late LF would count as an empty line, and a caller waiting for
    // its next reply would get "" in its place.
    framer.clear();
    EXPECT_TRUE(framer.take("\n").isEmpty());
    EXPECT_TRUE(framer.take("6,1").isEmpty());
    framer.clear();
    EXPECT_FALSE(framer.lineUnderWay());
    // Had the second clear kept the bytes under way, this reply would be "6,12".
    EXPECT_EQ(framer.take("2\r\n"), Replies{"2"});
}

} // namespace
