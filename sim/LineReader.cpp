#include "LineReader.h"

#include <utility>

namespace sim {

namespace {

// Longer than any command the program sends; a longer line is noise, and is
// thrown away whole rather than acted on in part.
constexpr int kMaxLineLength = 256;

} // namespace

std::optional<QByteArray> LineReader::take(char c) {
    if (c != '\r' && c != '\n') {
        if (m_line.size() < kMaxLineLength)
            m_line.append(c);
        else
            m_tooLong = true;
        return std::nullopt;
    }
    QByteArray line = std::exchange(m_line, {});
    if (std::exchange(m_tooLong, false))
        return std::nullopt;
    while (line.endsWith(' '))
        line.chop(1);
    if (line.isEmpty())
        return std::nullopt;
    return line;
}

void LineReader::clear() {
    m_line.clear();
    m_tooLong = false;
}

} // namespace sim
