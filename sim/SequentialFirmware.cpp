/*
 * Serves commands strictly one at a time on a simulated clock. Each byte gets an arrival time,
 * lets older held bytes run first, and is then taken, held or counted as lost. A byte that
 * completes a line runs execute(), and the m_busyUntil it leaves decides what happens to the bytes
 * behind it.
 */
#include "SequentialFirmware.h"

#include <algorithm>

namespace sim {

using std::chrono::milliseconds;

SequentialFirmware::SequentialFirmware(InputLine input)
    : m_input(input) {}

void SequentialFirmware::receive(const QByteArray& bytes, qint64 nowMs, SerialSide& out) {
    Time arrival = std::max<Time>(milliseconds(nowMs), m_lineFree);
    for (const char c : bytes) {
        arrival += m_input.byteTime;
        runUntil(arrival, out);
        if (m_busyUntil <= arrival)
            take(c, arrival, out);
        else if (m_held.size() < m_input.heldBytes)
            m_held.append(c);
        else
            ++out.tally().bytesOverflowed;
    }
    m_lineFree = arrival;
}

void SequentialFirmware::advanceTo(qint64 nowMs, SerialSide& out) {
    runUntil(milliseconds(nowMs), out);
}

std::optional<qint64> SequentialFirmware::nextWakeMs() const {
    if (m_held.isEmpty())
        return std::nullopt;
    return dueMs(m_busyUntil);
}

void SequentialFirmware::clearInput() {
    m_held.clear();
    m_line.clear();
    m_busyUntil = {};
}

qint64 SequentialFirmware::dueMs(Time time) {
    // Rounds up, so 1.2 ms becomes 2: a wake-up at that time is never before m_busyUntil, and
    // runUntil() can take a held byte.
    return std::chrono::ceil<milliseconds>(time).count();
}

void SequentialFirmware::runUntil(Time time, SerialSide& out) {
    while (!m_held.isEmpty() && m_busyUntil <= time) {
        const char c = m_held.front();
        m_held.remove(0, 1);
        take(c, m_busyUntil, out);
    }
}

void SequentialFirmware::take(char c, Time at, SerialSide& out) {
    const auto line = m_line.take(c);
    if (line && out.acceptCommand())
        execute(*line, at, out);
}

} // namespace sim
