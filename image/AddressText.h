#pragma once

#include <QString>

namespace image {

// An instrument address as the CSV file's second column shows it: "F0A3".
inline QString addressText(qint32 address) {
    constexpr int kDigits = 4;
    constexpr int kHex = 16;
    return QStringLiteral("%1").arg(address, kDigits, kHex, QLatin1Char('0')).toUpper();
}

} // namespace image
