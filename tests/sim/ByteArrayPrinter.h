#pragma once

#include <QByteArray>

#include <ostream>

// Shows bytes in gtest messages with CR, LF and other control bytes visible.
inline void PrintTo(const QByteArray& bytes, std::ostream* os) {
    *os << '"';
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\r')
            *os << "\\r";
        else if (c == '\n')
            *os << "\\n";
        else if (c == '"' || c == '\\')
            *os << '\\' << c;
        else if (byte >= 0x20 && byte < 0x7f)
            *os << c;
        else
            *os << "\\x"
                << "0123456789ABCDEF"[byte >> 4] << "0123456789ABCDEF"[byte & 15];
    }
    *os << "\" (" << bytes.size() << " bytes)";
}
