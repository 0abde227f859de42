// What the link decides from the adapter's answers, and what it sends each
// adapter: the version answer that names it, the search reply that shows
// which firmware it runs, and the commands of each.
#include "AdapterDialect.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <optional>
#include <string>
#include <vector>

namespace {

using Kind = AdapterDialect::Kind;
using Step = AdapterDialect::SearchStep;

const QByteArray kStockAnswer = "AR488 GPIB controller, ver. 0.53.04, 13/04/2025";

// What the stock firmware answered to each "++ver" of the recordings, without
// its line end.
QList<QByteArray> recordedVersionAnswers() {
    // Walks through each recording line by line and takes the first thing the adapter sent after a
    // "++ver". A file that cannot be opened is skipped, so the caller has to check how many
    // answers it got.
    QList<QByteArray> answers;
    const QDir transcripts(QStringLiteral(SIM_TRANSCRIPTS_DIR));
    for (const QString& name : transcripts.entryList({QStringLiteral("*.jsonl")})) {
        QFile file(transcripts.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // Starts anew for each file, so a query left unanswered at the end of one recording cannot
        // claim the first reply of the next.
        bool asked = false;
        for (const QByteArray& line : file.readAll().split('\n')) {
            // A line that is not JSON, such as the empty piece after the last line end, becomes an
            // empty object. Its direction matches neither branch, so it passes without effect.
            const QJsonObject event = QJsonDocument::fromJson(line).object();
            const QString dir = event.value(QStringLiteral("dir")).toString();
            const QByteArray data = event.value(QStringLiteral("data")).toString().toLatin1();
            // This is assigned anew by every command sent: "++ver" followed by another command
            // before any reply clears the flag, since the next reply could belong to either.
            if (dir == QStringLiteral("to adapter"))
                asked = data.contains("++ver");
            else if (dir == QStringLiteral("from adapter") && asked) {
                // Clearing the flag after one reply keeps later replies, values for instance, from
                // being collected as version answers.
                answers.append(data.trimmed());
                asked = false;
            }
        }
    }
    return answers;
}

// The starting point of most tests here: an adapter known by its version answer alone, with no
// search reply seen. The optional is dereferenced unchecked, so kStockAnswer has to remain a text
// that names an adapter.
AdapterDialect stock() {
    return *AdapterDialect::fromVersionAnswer(kStockAnswer);
}

TEST(AdapterDialect, everyVersionAnswerOfTheStockFirmwareNamesAnAr488) {
    const QList<QByteArray> answers = recordedVersionAnswers();
    // Keeps the test from passing on nothing: with a wrong or empty recordings directory the loop
    // below would check no answer at all.
    ASSERT_GE(answers.size(), 10);
    for (const QByteArray& answer : answers) {
        const std::optional<AdapterDialect> dialect = AdapterDialect::fromVersionAnswer(answer);
        ASSERT_TRUE(dialect) << answer.toStdString();
        EXPECT_EQ(dialect->kind(), Kind::Ar488);
        EXPECT_EQ(dialect->versionAnswer(), answer);
        EXPECT_TRUE(dialect->isVersionAnswer(answer));
    }
}

// The near misses matter most: the right words in lower case, and the name cut one letter short.
// Both ways of recognising an answer must refuse each line, the first naming of an adapter and the
// later recognition by a known one.
TEST(AdapterDialect, noOtherLineNamesAnAdapter) {
    const char* const lines[] = {
        "ar488 gpib controller, ver. 0.53.04, 13/04/2025",
        "++ver",
        "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47",
        "",
        "27",
        "Unrecognized command",
        "AR488 GPI",
    };
    for (const char* line : lines) {
        EXPECT_FALSE(AdapterDialect::fromVersionAnswer(line)) << line;
        EXPECT_FALSE(stock().isVersionAnswer(line)) << line;
    }
}

// Noise bytes or the digits of a value may share the answer's line. The last row puts the value
// after the answer, so extra text on either side is accepted.
TEST(AdapterDialect, theAnswerIsKnownAgainWithWhatCameBeforeItOnItsLine) {
    for (const QByteArray& line :
         {kStockAnswer, "\xF0\x80" + kStockAnswer, "27" + kStockAnswer, kStockAnswer + "27"})
        EXPECT_TRUE(stock().isVersionAnswer(line)) << line.toStdString();
}

// A reply goes through two stages: searchStep() turns its text into a step, and shownBy() turns
// that step into the kind of firmware. Each row gives the expected result of both.
struct SearchCase {
    const char* name;
    QByteArray reply;
    Step step;
    // The firmware the reply shows, for an adapter not heard from yet.
    Kind shown;
};

// GoogleTest finds this by its name and argument type and prints the row's name in place of the
// raw bytes of the struct.
void PrintTo(const SearchCase& c, std::ostream* os) {
    *os << c.name;
}

// Only the first two replies change the kind. The others, an empty line and a known phrase in the
// wrong case included, leave it at Ar488, since they don't tell which firmware sent them.
const SearchCase kSearchCases[] = {
    {"missingParameter", "Missing parameter", Step::ListListeners, Kind::Ar488Listing},
    {"unrecognizedCommand", "Unrecognized command", Step::CannotSearch, Kind::Ar488WithoutSearch},
    {"transmitFailed", "Transmit failed!", Step::NoDevice, Kind::Ar488},
    {"anAddress", "6", Step::Reply, Kind::Ar488},
    {"aList", "6,12", Step::Reply, Kind::Ar488},
    {"anEmptyLine", "", Step::Reply, Kind::Ar488},
    {"lowerCase", "missing parameter", Step::Reply, Kind::Ar488},
};

class SearchReplies : public ::testing::TestWithParam<SearchCase> {};

TEST_P(SearchReplies, tellTheStepAndTheFirmware) {
    const SearchCase& c = GetParam();
    const AdapterDialect dialect = stock();
    EXPECT_EQ(dialect.searchStep(c.reply), c.step);
    const AdapterDialect shown = dialect.shownBy(c.step);
    EXPECT_EQ(shown.kind(), c.shown);
    // Learning the firmware must not lose the text the adapter was recognised by, as
    // isVersionAnswer() is still needed after a search.
    EXPECT_EQ(shown.versionAnswer(), kStockAnswer);
}

INSTANTIATE_TEST_SUITE_P(Replies, SearchReplies, ::testing::ValuesIn(kSearchCases),
                         [](const ::testing::TestParamInfo<SearchCase>& test) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names and needs them to be unique, so a new row's name must keep to
                             // that.
                             return std::string(test.param.name);
                         });

// What a reply shows is added to what is known already. An adapter that once needed "++fndl all"
// stays the listing kind even when a later reply is an ordinary one.
TEST(AdapterDialect, aFirmwareOnceShownIsKeptByRepliesThatShowNone) {
    const AdapterDialect listing = stock().shownBy(Step::ListListeners);
    for (const Step step : {Step::Reply, Step::NoDevice})
        EXPECT_EQ(listing.shownBy(step).kind(), Kind::Ar488Listing);
}

// The two losses, of the read timeout by a search and of the addressing by a listing, go together
// here, so one expected flag serves both.
TEST(AdapterDialect, onlyTheListingFirmwareLosesItsSettingsToASearch) {
    const struct {
        Kind kind;
        AdapterDialect dialect;
        bool losesSettings;
    } cases[] = {
        {Kind::Ar488, stock(), false},
        {Kind::Ar488Listing, stock().shownBy(Step::ListListeners), true},
        {Kind::Ar488WithoutSearch, stock().shownBy(Step::CannotSearch), false},
    };
    for (const auto& each : cases) {
        // Confirms that the step led to the kind the row speaks of; otherwise the flags below
        // would be checked against the wrong firmware.
        ASSERT_EQ(each.dialect.kind(), each.kind);
        EXPECT_EQ(each.dialect.searchLosesReadTimeout(), each.losesSettings);
        EXPECT_EQ(each.dialect.listingLosesAddressing(), each.losesSettings);
    }
}

// Converted to standard strings so that a failed comparison prints readable commands.
std::vector<std::string> strings(const QList<QByteArray>& commands) {
    std::vector<std::string> texts;
    for (const QByteArray& command : commands)
        texts.push_back(command.toStdString());
    return texts;
}

// The parameter is a search step and not a kind: the test reaches each kind the way the link does,
// through shownBy().
class EveryKind : public ::testing::TestWithParam<Step> {};

// What a search reveals changes how the adapter is searched and restored, but not the text of its
// commands, so one set of expectations holds for all three kinds.
TEST_P(EveryKind, sendsTheStockFirmwaresCommands) {
    const AdapterDialect dialect = stock().shownBy(GetParam());
    EXPECT_EQ(strings(dialect.setUp()),
              (std::vector<std::string>{"++eor 2\r\n", "++auto 1\r\n", "++read_tmo_ms 100\r\n"}));
    EXPECT_EQ(dialect.readTimeout(), std::chrono::milliseconds(100));
    EXPECT_EQ(dialect.readTimeoutCommand().toStdString(), "++read_tmo_ms 100\r\n");
    // Called without an argument, the command carries the dialect's own 100 ms; an argument
    // replaces it for that command.
    EXPECT_EQ(dialect.readTimeoutCommand(std::chrono::milliseconds(800)).toStdString(),
              "++read_tmo_ms 800\r\n");
    EXPECT_EQ(dialect.searchCommand().toStdString(), "++fndl\r\n");
    EXPECT_EQ(dialect.listListenersCommand().toStdString(), "++fndl all\r\n");
    EXPECT_EQ(dialect.identificationFetch().toStdString(), "++read\r\n");
    // The blank before the line end is the fetch the read has always sent.
    EXPECT_EQ(dialect.valueFetch().toStdString(), "++read \r\n");
    EXPECT_EQ(dialect.autoReadQuery().toStdString(), "++auto\r\n");
    EXPECT_EQ(dialect.catchUpQuery().toStdString(), "++ver\r\n");
}

INSTANTIATE_TEST_SUITE_P(Kinds, EveryKind,
                         ::testing::Values(Step::Reply, Step::ListListeners, Step::CannotSearch),
                         [](const ::testing::TestParamInfo<Step>& test) {
                             switch (test.param) {
                             case Step::ListListeners:
                                 return std::string("listing");
                             case Step::CannotSearch:
                                 return std::string("withoutSearch");
                             // Step::Reply shows no firmware, so this is the kind an adapter has
                             // before any search has told more.
                             default:
                                 return std::string("notShownYet");
                             }
                         });

// An empty list and no list are different results: an empty line means that nobody listens, while
// nullopt means the line was no listener line. 31 falls in the second group, as it is no usable
// primary address.
TEST(AdapterDialect, aListenerLineGivesThePrimaryAddressesOfTheListeners) {
    using List = std::optional<QList<qint32>>;
    const struct {
        const char* line;
        List listeners;
    } cases[] = {
        {"6", QList<qint32>{6}}, {"6:96,12", QList<qint32>{6, 12}},
        {"", QList<qint32>{}},   {"Missing parameter", std::nullopt},
        {"31", std::nullopt},
    };
    const AdapterDialect listing = stock().shownBy(Step::ListListeners);
    for (const auto& each : cases)
        EXPECT_EQ(listing.listenerList(each.line), each.listeners) << each.line;
}

} // namespace
