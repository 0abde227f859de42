/*
 * Feeds a table of byte strings to TryParseInteger and expects from each either one exact 32-bit
 * value or no value. Each table row runs as a test of its own, registered under the row's name.
 * The rows fix the accepted form: blanks may come only in front, then at most one sign, at most
 * one hexadecimal prefix and at least one digit. A NUL ends the text, while any other byte left
 * over after the digits makes the parse fail.
 */
#include "TryParseInteger.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <ostream>

namespace {

// Every character of the literal, NULs in the middle included.
template <std::size_t N> QByteArray bytes(const char (&text)[N]) {
    // N also counts the NUL that the compiler appends, so N - 1 drops that one alone: "12\0xyz"
    // has N = 7 and gives 6 bytes. Without a length, QByteArray would stop at the first NUL.
    return QByteArray(text, N - 1);
}

struct ParseCase {
    const char* name;
    QByteArray text;
    // Empty when the parse must fail, which keeps a failure apart from a parsed 0.
    std::optional<qint32> value;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ParseCase. Blanks, dollars and signs print as they are; a tab shows as %09 and a NUL as %00.
void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << '"' << c.text.toPercentEncoding(" $+-").toStdString() << '"';
}

constexpr std::optional<qint32> kFails = std::nullopt;
// 2147483648 does not fit a 32-bit int, so the minimum is reached from a literal that does.
constexpr qint32 kMin = -2147483647 - 1;

// Decimal text is held to the signed range, but hexadecimal text gives the 32 bits themselves:
// "$FFFFFFFF" is -1, and a minus in front makes it 1. Negating "$80000000" wraps back to the
// minimum. Only significant hexadecimal digits count towards the limit of eight, so "$000000001"
// is 1 while "0x0123456789" fails. Literals with "\0" before a 5 are split, since "\05" would be a
// single octal escape.
const ParseCase kCases[] = {
    // Decimal.
    {"singleDigit", bytes("5"), 5},
    {"loneZero", bytes("0"), 0},
    {"negativeNumber", bytes("-4"), -4},
    {"minusZeroIsZero", bytes("-0"), 0},
    {"plusSignAccepted", bytes("+7"), 7},
    {"leadingBlanksSkipped", bytes("   7"), 7},
    {"leadingZerosAllowed", bytes("0000012"), 12},
    {"negativeWithLeadingZeros", bytes("-00031"), -31},
    {"manyLeadingZerosBeforeMax", bytes("000000000002147483647"), 2147483647},
    {"blanksBeforeSign", bytes("  -12"), -12},
    // Signed 32-bit edges.
    {"maximum", bytes("2147483647"), 2147483647},
    {"minimum", bytes("-2147483648"), kMin},
    {"onePastMaximumFails", bytes("2147483648"), kFails},
    {"onePastMinimumFails", bytes("-2147483649"), kFails},
    {"plusMinimumMagnitudeFails", bytes("+2147483648"), kFails},
    {"farBeyondRangeFails", bytes("99999999999999999999999"), kFails},
    // Hexadecimal prefixes.
    {"dollarHex", bytes("$1E"), 30},
    {"lowerXHex", bytes("x1E"), 30},
    {"upperXHex", bytes("X1e"), 30},
    {"zeroXHexLowerDigits", bytes("0x1e"), 30},
    {"zeroUpperXHex", bytes("0X1E"), 30},
    {"hexZero", bytes("$0"), 0},
    {"negativeHex", bytes("-$10"), -16},
    {"signedHex", bytes("+0x10"), 16},
    {"blanksBeforeHex", bytes("  x1F"), 31},
    // Hexadecimal edges.
    {"hexAllOnesIsMinusOne", bytes("$FFFFFFFF"), -1},
    {"hexSignBitIsMinimum", bytes("$80000000"), kMin},
    {"hexMaximum", bytes("$7FFFFFFF"), 2147483647},
    {"negatedHexSignBitStaysMinimum", bytes("-$80000000"), kMin},
    {"negatedHexAllOnesIsOne", bytes("-$FFFFFFFF"), 1},
    {"nineHexDigitsFail", bytes("$100000000"), kFails},
    {"nineSignificantHexDigitsFail", bytes("0x0123456789"), kFails},
    {"leadingZeroDoesNotCountAsHexDigit", bytes("$000000001"), 1},
    {"manyLeadingZerosBeforeEightHexDigits", bytes("$0000000000FFFFFFFF"), -1},
    // Where the number ends.
    {"nulEndsTheText", bytes("12\0xyz"), 12},
    {"nulRightAfterSignFails",
     bytes("-\0"
           "5"),
     kFails},
    {"leadingNulIsEmpty",
     bytes("\0"
           "5"),
     kFails},
    {"trailingBlankFails", bytes("7 "), kFails},
    {"decimalPointFails", bytes("7.0"), kFails},
    {"letterAfterDigitsFails", bytes("12a"), kFails},
    {"hexLetterAfterDecimalFails", bytes("1E"), kFails},
    {"nonHexAfterHexFails", bytes("$1G"), kFails},
    {"digitsOfTwoRepliesReadAsOneNumber", bytes("57"), 57},
    // What is not a number.
    {"emptyFails", bytes(""), kFails},
    {"blanksOnlyFail", bytes("   "), kFails},
    {"minusAloneFails", bytes("-"), kFails},
    {"plusAloneFails", bytes("+"), kFails},
    {"blankBetweenSignAndNumberFails", bytes("- 7"), kFails},
    {"doubleSignFails", bytes("++5"), kFails},
    {"mixedDoubleSignFails", bytes("-+5"), kFails},
    {"zeroXAloneFails", bytes("0x"), kFails},
    {"dollarAloneFails", bytes("$"), kFails},
    {"xAloneFails", bytes("x"), kFails},
    {"signedPrefixAloneFails", bytes("-0X"), kFails},
    {"signAfterPrefixFails", bytes("$-1"), kFails},
    {"twoPrefixesFail", bytes("$0x1"), kFails},
    {"zeroBeforeDollarFails", bytes("0$1"), kFails},
    {"zeroZeroXFails", bytes("00x1"), kFails},
    {"leadingTabFails", bytes("\t7"), kFails},
    {"trailingTabFails", bytes("7\t"), kFails},
    {"textFails", bytes("Transmit failed!"), kFails},
    {"highByteFails", bytes("\xB9"), kFails},
};

class TryParseIntegerTest : public testing::TestWithParam<ParseCase> {};

TEST_P(TryParseIntegerTest, yieldsTheNumberOrFails) {
    // An empty optional equals only another empty one, so a result of 0 does not satisfy a row
    // that expects failure.
    EXPECT_EQ(TryParseInteger(GetParam().text), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Replies, TryParseIntegerTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ParseCase>& test) {
                             // GoogleTest needs these names to be unique within the suite and made
                             // of letters and digits, which binds the name of every new row.
                             return std::string(test.param.name);
                         });

} // namespace
