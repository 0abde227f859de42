/*
 * Stands between the program and the simulated line and changes chosen answers. write() notes the
 * last command and counts the reads of each address, and readAvailable() decides by these what to
 * hand on. The line is read first in every case, so a replaced or silenced answer is still used
 * up.
 */
#include "RewritingChannel.h"

#include <QRegularExpression>

namespace consoletest {

void RewritingChannel::answerInstead(const QByteArray& command, const QByteArray& answer) {
    m_answers.insert(command, answer);
}

void RewritingChannel::misread(qint32 address, int nth, qint32 value) {
    m_misreads.insert({address, nth}, value);
}

bool RewritingChannel::write(const QByteArray& bytes, std::chrono::milliseconds stall) {
    m_lastCommand = bytes.trimmed();
    if (m_lastCommand.startsWith("PE")) {
        m_lastAddress = m_lastCommand.mid(2).toInt();
        ++m_readsOf[m_lastAddress];
    }
    // The silencing command itself still reaches the line; its answer is the first one lost.
    if (!m_silencingCommand.isEmpty() && m_lastCommand == m_silencingCommand)
        m_silent = true;
    return m_line.write(bytes, stall);
}

QByteArray RewritingChannel::readAvailable(qint64 maxBytes) {
    static const QRegularExpression kValueLine(QStringLiteral("^-?\\d+\r\n$"));
    const QByteArray block = m_line.readAvailable(maxBytes);
    if (block.isEmpty() || m_silent)
        return {};
    if (m_answers.contains(m_lastCommand))
        return m_answers.value(m_lastCommand);
    const QPair<qint32, int> read{m_lastAddress, m_readsOf.value(m_lastAddress)};
    // After misread(0xF000, 2, 5), the second "PE61440" makes the "++read" that follows answer
    // "5\r\n"; blocks that are not one whole number line pass unchanged.
    if (m_lastCommand == "++read" && m_misreads.contains(read) &&
        kValueLine.match(QString::fromLatin1(block)).hasMatch())
        return QByteArray::number(m_misreads.value(read)) + "\r\n";
    return block;
}

} // namespace consoletest
