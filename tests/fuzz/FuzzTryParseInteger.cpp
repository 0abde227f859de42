// Checks TryParseInteger against a plain model of the reply format on
// arbitrary bytes; any difference aborts.

#include "TryParseInteger.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

bool isDecimalDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isHexDigit(char c) {
    return isDecimalDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int digitValue(char c) {
    if (isDecimalDigit(c)) {
        return c - '0';
    }
    // Expects a hex letter. Setting bit 0x20 folds the case: 'F' (0x46) becomes 'f' (0x66), and
    // 'f' - 'a' + 10 is 15.
    return (c | 0x20) - 'a' + 10;
}

// Written from the format, not from the parser: strings and 64-bit sums.
std::optional<std::int32_t> referenceParse(std::string text) {
    // Text from the first NUL on is ignored; without a NUL, find gives npos and the whole text
    // stays.
    text = text.substr(0, text.find('\0'));
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
        return std::nullopt;
    }
    std::string body = text.substr(first);

    std::int64_t sign = 1;
    if (body[0] == '-' || body[0] == '+') {
        sign = body[0] == '-' ? -1 : 1;
        body.erase(0, 1);
    }

    bool hex = false;
    if (body.rfind("0x", 0) == 0 || body.rfind("0X", 0) == 0) {
        hex = true;
        body.erase(0, 2);
    } else if (!body.empty() && (body[0] == '$' || body[0] == 'x' || body[0] == 'X')) {
        hex = true;
        body.erase(0, 1);
    }
    // Catches a sign or a prefix with no digits after it, such as "-" or "0x".
    if (body.empty()) {
        return std::nullopt;
    }
    for (const char c : body) {
        if (hex ? !isHexDigit(c) : !isDecimalDigit(c)) {
            return std::nullopt;
        }
    }

    const std::size_t nonZero = body.find_first_not_of('0');
    const std::string significant = nonZero == std::string::npos ? "" : body.substr(nonZero);
    // Leading zeros do not count here. Eight hex or ten decimal digits fit the 64-bit sum, and a
    // decimal number with more is beyond 32 bits anyway.
    if (significant.size() > (hex ? 8u : 10u)) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    for (const char c : significant) {
        value = value * (hex ? 16 : 10) + digitValue(c);
    }

    constexpr std::int64_t kTwoTo31 = std::int64_t(1) << 31;
    constexpr std::int64_t kTwoTo32 = std::int64_t(1) << 32;
    if (hex) {
        // Hex digits are taken as a 32-bit pattern: FFFFFFFF is 4294967295 - 4294967296 = -1, and
        // a minus sign in front turns that into 1.
        if (value >= kTwoTo31) {
            value -= kTwoTo32;
        }
        value *= sign;
        // Reached only by 80000000 in hex with a minus sign: -2^31 negated is 2^31, which a 32-bit
        // integer cannot hold, so it wraps back.
        if (value == kTwoTo31) {
            value = -kTwoTo31;
        }
        return static_cast<std::int32_t>(value);
    }
    value *= sign;
    // Decimal is refused instead of wrapped: 2147483648 gives no value, while -2147483648 is kept,
    // as the sign is already applied.
    if (value < -kTwoTo31 || value >= kTwoTo31) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const char* chars = reinterpret_cast<const char*>(data);
    const std::optional<qint32> actual = TryParseInteger(QByteArray(chars, qsizetype(size)));
    const std::optional<std::int32_t> expected = referenceParse(std::string(chars, size));
    // An empty optional differs from one holding 0, so a refusal is never mistaken for a parsed
    // zero.
    if (actual != expected) {
        std::fprintf(stderr, "TryParseInteger gave %s%lld, the model %s%lld\n",
                     actual ? "" : "no value ", actual ? static_cast<long long>(*actual) : 0LL,
                     expected ? "" : "no value ",
                     expected ? static_cast<long long>(*expected) : 0LL);
        std::abort();
    }
    return 0;
}
