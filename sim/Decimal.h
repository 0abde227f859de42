#pragma once

#include <QByteArray>

#include <algorithm>
#include <optional>

namespace sim {

// A command's number: decimal digits only. Nine always fit an int.
inline std::optional<int> parseDecimal(const QByteArray& text) {
    constexpr int kMaxDigits = 9;
    if (text.isEmpty() || text.size() > kMaxDigits)
        return std::nullopt;
    if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return text.toInt();
}

} // namespace sim
