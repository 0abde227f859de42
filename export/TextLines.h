#pragma once

#include <QByteArray>

namespace image {

// Walks a text file line by line. A line ends in LF or CR LF, which are not part of it; the
// last line may have no end, and a final line end starts no further line.
class TextLines {
public:
    explicit TextLines(const QByteArray& text)
        : m_text(text) {}

    // Moves to the next line; false when there is none.
    bool next();
    const QByteArray& line() const { return m_line; }
    // 1-based; 0 before the first call of next().
    int number() const { return m_number; }

private:
    QByteArray m_text;
    qsizetype m_position = 0;
    QByteArray m_line;
    int m_number = 0;
};

} // namespace image
