#pragma once

#include <QByteArray>

#include <optional>

namespace sim {

// Puts the adapter's input together into command lines, one byte at a time.
// CR or LF ends a line; trailing blanks are dropped and empty lines skipped.
class LineReader {
public:
    // The command `c` completes, if any.
    std::optional<QByteArray> take(char c);
    // Forgets a half-received line.
    void clear();

private:
    QByteArray m_line;
    bool m_tooLong = false;
};

} // namespace sim
