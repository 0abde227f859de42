/*
 * Writes each chunk as one escaped, time-stamped line. append() writes only once open() has
 * succeeded and does nothing before that; line() and escape() are static and need no file.
 */
#include "ChunkLog.h"

namespace sim {

bool ChunkLog::open(const QString& path, QString* error) {
    m_file.setFileName(path);
    if (m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return true;
    // A caller that passes no error pointer learns of the failure from the false result alone.
    if (error)
        *error = QStringLiteral("cannot write %1: %2").arg(path, m_file.errorString());
    return false;
}

void ChunkLog::append(qint64 microseconds, const QByteArray& chunk) {
    if (!m_file.isOpen())
        return;
    m_file.write(line(microseconds, chunk));
    m_file.flush();
}

QByteArray ChunkLog::escape(const QByteArray& bytes) {
    static const char kHex[] = "0123456789ABCDEF";
    QByteArray text;
    text.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        // Unsigned, so that bytes from 0x80 up cannot give a negative index into kHex below.
        const auto byte = static_cast<unsigned char>(c);
        switch (byte) {
        case '\\':
            text += "\\\\";
            break;
        case '\r':
            text += "\\r";
            break;
        case '\n':
            text += "\\n";
            break;
        case '\t':
            text += "\\t";
            break;
        default:
            if (byte >= 0x20 && byte < 0x7f) {
                text += c;
            } else {
                text += "\\x";
                text += kHex[byte >> 4];
                text += kHex[byte & 0x0f];
            }
        }
    }
    return text;
}

QByteArray ChunkLog::line(qint64 microseconds, const QByteArray& chunk) {
    // The remainder is padded to three digits: 5007 microseconds give "5.007", where the bare
    // remainder would read "5.7".
    const QByteArray stamp = QByteArray::number(microseconds / 1000) + '.' +
                             QByteArray::number(microseconds % 1000).rightJustified(3, '0');
    return stamp + ' ' + escape(chunk) + '\n';
}

} // namespace sim
