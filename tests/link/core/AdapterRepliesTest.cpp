// What the adapter's own answers mean, read from their text alone.
#include "AdapterReplies.h"

#include <gtest/gtest.h>

namespace {

using adapter::SearchAnswer;

// The name may stand anywhere in the text, but letter case and the single blank must match
// exactly: two blanks between the words, or a missing last letter, are refused.
TEST(AdapterReplies, theVersionAnswerNamesTheAdapterInItsOwnCase) {
    const struct {
        const char* text;
        bool names;
    } cases[] = {
        {"AR488 GPIB controller, ver. 0.53.04, 13/04/2025", true},
        {"AR488 GPIB x", true},
        {"my AR488 GPIB adapter", true},
        {"ar488 gpib controller", false},
        {"AR488 GPI", false},
        {"AR488  GPIB", false},
        {"Unrecognized command", false},
        {"", false},
    };
    for (const auto& each : cases)
        EXPECT_EQ(adapter::namesAdapter(each.text), each.names) << each.text;
}

// Either word is enough: "PROLOGIX" alone or "gpib-usb" alone. The hyphen counts, so "GPIB USB" is
// not taken, and neither is an AR488 answer, though it contains "GPIB".
TEST(AdapterReplies, aPrologixOrACompatibleIsNamedInAnyCase) {
    const struct {
        const char* text;
        bool names;
    } cases[] = {
        {"Prologix GPIB-USB Controller version 6.107", true},
        {"Prologix GPIB-USB Controller version 6.101", true},
        {"Prologix GPIB-ETHERNET Controller version 01.06.06.00", true},
        {"GPIB-USB Version 6.00", true},
        {"PROLOGIX", true},
        {"gpib-usb", true},
        {"AR488 GPIB controller, ver. 0.53.04, 13/04/2025", false},
        {"GPIB USB", false},
        {"Unrecognized command", false},
        {"", false},
    };
    for (const auto& each : cases)
        EXPECT_EQ(adapter::namesPrologix(each.text), each.names) << each.text;
}

// Whatever precedes the name is cut off, here two noise bytes and a blank, and a lone carriage
// return counts as a line end too. A text without the name is kept from its start and loses only
// the line end.
TEST(AdapterReplies, theAdapterLineStartsAtItsNameAndEndsBeforeTheLineEnd) {
    const struct {
        QByteArray answer;
        QByteArray line;
    } cases[] = {
        {"AR488 GPIB controller, ver. 0.53.04, 13/04/2025\r\n",
         "AR488 GPIB controller, ver. 0.53.04, 13/04/2025"},
        {"\xF0\x80 AR488 GPIB controller, v\r", "AR488 GPIB controller, v"},
        {"something else\r\n", "something else"},
    };
    for (const auto& each : cases)
        EXPECT_EQ(adapter::adapterLine(each.answer), each.line) << each.answer.toStdString();
}

// The firmware's phrase has to be there in full and in its own case. Anything else, an address
// list, an empty line or a phrase cut short, is Other and left for the caller to interpret.
TEST(AdapterReplies, aSearchAnswerIsTakenByTheFirmwaresWords) {
    const struct {
        const char* text;
        SearchAnswer answer;
    } cases[] = {
        {"Transmit failed!", SearchAnswer::TransmitFailed},
        {"Missing parameter", SearchAnswer::MissingParameter},
        {"Unrecognized command", SearchAnswer::Unrecognized},
        {"6", SearchAnswer::Other},
        {"6,12", SearchAnswer::Other},
        {"", SearchAnswer::Other},
        {"missing parameter", SearchAnswer::Other},
        {"Missing par", SearchAnswer::Other},
    };
    for (const auto& each : cases)
        EXPECT_EQ(adapter::searchAnswer(each.text), each.answer) << each.text;
}

// Items are split at commas, blanks around them are ignored, and the part after a colon is dropped
// before repeats are removed: "6:96,6:97" is 6 twice and so gives one 6. Addresses run from 1 to
// 30. A single bad item voids the whole line, so "6,x" gives nullopt and not a list with 6.
TEST(AdapterReplies, aListenerLineGivesEachPrimaryAddressOnceInItsOrder) {
    using List = std::optional<QList<qint32>>;
    const struct {
        const char* line;
        List listeners;
    } cases[] = {
        {"6", QList<qint32>{6}},
        {"6,12", QList<qint32>{6, 12}},
        {"12,6", QList<qint32>{12, 6}},
        // A secondary address names no other listener.
        {"6:96,12", QList<qint32>{6, 12}},
        {"6:96,6:97", QList<qint32>{6}},
        {" 6 , 12 ", QList<qint32>{6, 12}},
        {"1,30", QList<qint32>{1, 30}},
        // Nobody listens.
        {"", QList<qint32>{}},
        {"  ", QList<qint32>{}},
        // No list at all.
        {"0", std::nullopt},
        {"31", std::nullopt},
        {"6,", std::nullopt},
        {"6,x", std::nullopt},
        {"Missing parameter", std::nullopt},
        {"AR488 GPIB controller", std::nullopt},
    };
    for (const auto& each : cases)
        EXPECT_EQ(adapter::listenerList(each.line), each.listeners) << each.line;
}

} // namespace
