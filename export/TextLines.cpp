/*
 * Cuts the text into lines, keeping in m_position where the next one starts.
 */
#include "TextLines.h"

namespace image {

bool TextLines::next() {
    if (m_position >= m_text.size())
        return false;
    const qsizetype lineFeed = m_text.indexOf('\n', m_position);
    const qsizetype end = lineFeed < 0 ? m_text.size() : lineFeed;
    m_line = m_text.mid(m_position, end - m_position);
    if (m_line.endsWith('\r'))
        m_line.chop(1);
    // After an unterminated last line this is size + 1, hence the >= above.
    m_position = end + 1;
    ++m_number;
    return true;
}

} // namespace image
