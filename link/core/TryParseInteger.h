#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <optional>

// The integer in a reply, or no value. Reads up to the first NUL; after blanks
// (U+0020 only) and one optional sign comes either a decimal number within
// signed 32 bits or a hexadecimal one introduced by "$", "x", "X", "0x" or "0X"
// with at most eight significant digits, taken as a signed 32-bit pattern
// ("$FFFFFFFF" is -1) and negated in two's complement after a "-". Nothing may
// follow the digits, not even a blank.
std::optional<qint32> TryParseInteger(const QByteArray& text);
