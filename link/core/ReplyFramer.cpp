#include "ReplyFramer.h"

namespace {

// A NUL ends a reply's text, and NULs may pad it; anything else after a NUL
// is noise on the line that happens to hold one.
bool onlyNulsAfterTheFirst(const QByteArray& line, qsizetype nul) {
    for (qsizetype i = nul; i < line.size(); ++i) {
        if (line.at(i) != '\0')
            return false;
    }
    return true;
}

} // namespace

QList<QByteArray> ReplyFramer::take(const QByteArray& bytes) {
    QList<QByteArray> replies;
    for (const char c : bytes) {
        const bool lineEnd = c == '\r' || c == '\n';
        // CR LF and LF CR are each one line end, the second half of a pair
        // nothing more.
        const bool secondHalf = lineEnd && m_lineEndBegun != 0 && m_lineEndBegun != c;
        m_lineEndBegun = lineEnd && !secondHalf ? c : 0;
        if (secondHalf)
            continue;
        if (lineEnd) {
            if (std::optional<QByteArray> reply = finishLine())
                replies.append(*reply);
            continue;
        }
        m_underWay = true;
        if (m_noise)
            continue;
        m_line.append(c);
        if (m_line.size() > kMaxLineLength) {
            m_line.clear();
            m_noise = true;
        }
    }
    return replies;
}

std::optional<QByteArray> ReplyFramer::endLine() {
    if (!m_underWay)
        return std::nullopt;
    return finishLine();
}

void ReplyFramer::clear() {
    m_line.clear();
    m_underWay = false;
    m_noise = false;
}

std::optional<QByteArray> ReplyFramer::finishLine() {
    QByteArray line = m_line;
    const bool noise = m_noise;
    clear();
    if (noise)
        return std::nullopt;
    const qsizetype nul = line.indexOf('\0');
    if (nul < 0)
        return line;
    if (!onlyNulsAfterTheFirst(line, nul))
        return std::nullopt;
    line.truncate(nul);
    return line;
}
