/*
 * Reads a number by narrowing a view over the reply's bytes from the front: NUL cut, blanks, sign,
 * then the prefix that picks the hexadecimal or the decimal parser. Both parsers get bare digits
 * with the sign as a flag and refuse an empty view, so a lone "-" or "0x" gives no value.
 */
#include "TryParseInteger.h"

#include <string_view>

namespace {

constexpr quint32 kSignBit = 0x80000000u;
constexpr int kMaxHexDigits = 8;

// For 0xFFFFFFFE the complement is 1, so the result is -1 - 1 = -2. For 0x80000000 it is
// 0x7FFFFFFF, which gives INT32_MIN without overflow.
qint32 asSigned(quint32 pattern) {
    // Spelled out: converting a pattern above INT32_MAX is not portable C++17.
    return pattern < kSignBit ? static_cast<qint32>(pattern) : -static_cast<qint32>(~pattern) - 1;
}

int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

std::optional<qint32> parseHex(std::string_view digits, bool negative) {
    if (digits.empty()) {
        return std::nullopt;
    }
    quint32 pattern = 0;
    int significant = 0;
    for (const char c : digits) {
        const int value = hexDigitValue(c);
        if (value < 0) {
            return std::nullopt;
        }
        // Leading zeros do not count towards the eight digits: "$0000000001" is 1.
        if (significant == 0 && value == 0) {
            continue;
        }
        if (++significant > kMaxHexDigits) {
            return std::nullopt;
        }
        pattern = pattern << 4 | static_cast<quint32>(value);
    }
    // Unsigned subtraction wraps, so "-$1" becomes 0xFFFFFFFF, which is -1, and "-$80000000" stays
    // INT32_MIN.
    return asSigned(negative ? 0u - pattern : pattern);
}

std::optional<qint32> parseDecimal(std::string_view digits, bool negative) {
    if (digits.empty()) {
        return std::nullopt;
    }
    // The magnitude of INT32_MIN; stopping past it keeps the sum small.
    constexpr qint64 kLimit = qint64(kSignBit);
    qint64 magnitude = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > kLimit) {
            return std::nullopt;
        }
    }
    if (negative) {
        return static_cast<qint32>(-magnitude);
    }
    // 2147483648 fits only with a minus before it.
    if (magnitude == kLimit) {
        return std::nullopt;
    }
    return static_cast<qint32>(magnitude);
}

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

} // namespace

std::optional<qint32> TryParseInteger(const QByteArray& text) {
    std::string_view rest(text.constData(), static_cast<std::size_t>(text.size()));
    // Without a NUL, find gives npos and substr keeps everything.
    rest = rest.substr(0, rest.find('\0'));

    const std::size_t start = rest.find_first_not_of(' ');
    rest.remove_prefix(start == std::string_view::npos ? rest.size() : start);

    bool negative = false;
    if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
        negative = rest.front() == '-';
        rest.remove_prefix(1);
    }

    // This must come before the decimal parser, which would take the "0" and then refuse the "x".
    if (startsWith(rest, "0x") || startsWith(rest, "0X")) {
        return parseHex(rest.substr(2), negative);
    }
    if (startsWith(rest, "$") || startsWith(rest, "x") || startsWith(rest, "X")) {
        return parseHex(rest.substr(1), negative);
    }
    return parseDecimal(rest, negative);
}
