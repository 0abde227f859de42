/*
 * Splits serial input into lines and runs each accepted one at once, with answers due a fixed
 * latency after the bytes arrived. An instrument command only stores its reply in m_reply, and a
 * later "++read" hands it on. The instrument is asked through replyTo() directly, so its reply
 * delay and second-read setting play no part here.
 */
#include "OriginalFirmware.h"

#include "AdapterCommand.h"

#include <utility>

namespace sim {

OriginalFirmware::OriginalFirmware(const SimConfig& config)
    : m_instrument(config)
    , m_latency(config.latency)
    , m_versionLine(config.versionLine.value_or(kVersionLine053))
    , m_gpibAddress(config.gpibAddress)
    , m_searchFails(config.transmitFailed || !config.instrumentPresent)
    , m_instrumentPresent(config.instrumentPresent) {}

void OriginalFirmware::receive(const QByteArray& bytes, qint64 nowMs, SerialSide& out) {
    for (const char c : bytes) {
        const auto line = m_line.take(c);
        // acceptCommand() also counts, so it is called only once a line is complete.
        if (line && out.acceptCommand())
            execute(*line, nowMs, out);
    }
}

void OriginalFirmware::restart() {
    m_line.clear();
    m_lastAddress.reset();
}

void OriginalFirmware::execute(const QByteArray& command, qint64 nowMs, SerialSide& out) {
    const qint64 dueMs = nowMs + m_latency.count();
    const auto [word, argument] = splitCommand(command);

    if (command == "++ver") {
        out.answerVersion(m_versionLine, dueMs);
    } else if (command == "++ver real") {
        // Its own text, whatever owners made "++ver" say.
        out.answerVersion(kVersionLine053, dueMs);
    } else if (word == "++addr") {
        // An argument that does not parse leaves the earlier address in place.
        if (const auto address = parseDecimal(argument))
            m_lastAddress = *address;
    } else if (command == "++fndl") {
        out.answer(m_searchFails ? QByteArray("Transmit failed!")
                                 : QByteArray::number(m_gpibAddress),
                   dueMs);
    } else if (command == "++read") {
        if (m_reply)
            out.passOn(*std::exchange(m_reply, std::nullopt), dueMs);
    } else if (const auto reply = m_instrument.replyTo(command); reply && m_instrumentPresent) {
        // A command without a reply does not get here, so an earlier reply keeps waiting.
        m_reply = reply;
    }
    // "++eor", "++auto" and anything unknown: accepted without an answer.
}

} // namespace sim
