#include "Ar488Simulator.h"

#include <algorithm>
#include <utility>

namespace sim {

namespace {

// Longer than any command the program sends; a longer line is noise, and is
// thrown away whole rather than acted on in part.
constexpr int kMaxLineLength = 256;
constexpr int kFirstAddress = kImageBaseAddress;
constexpr int kLastAddress = kImageBaseAddress + kImageSize - 1;
// Nine decimal digits always fit an int.
constexpr int kMaxDigits = 9;

std::optional<int> parseDecimal(const QByteArray& text) {
    if (text.isEmpty() || text.size() > kMaxDigits)
        return std::nullopt;
    if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return text.toInt();
}

} // namespace

Ar488Simulator::Ar488Simulator(SimConfig config)
    : m_config(std::move(config)) {
    // A short image would be read past its end; pad it like erased EEPROM.
    m_config.image.resize(kImageSize, '\xff');
}

void Ar488Simulator::portOpened(qint64 nowMs) {
    if (m_config.resetOnOpen.count() <= 0)
        return;
    // The board restarts: its input, output and settings are gone. The
    // instrument behind it keeps its own state.
    m_ignoreUntilMs = nowMs + m_config.resetOnOpen.count();
    m_line.clear();
    m_lineTooLong = false;
    m_output.clear();
    m_lastAddress.reset();
}

void Ar488Simulator::portClosed(qint64) {
    m_line.clear();
    m_lineTooLong = false;
    m_output.clear();
}

void Ar488Simulator::receive(const QByteArray& bytes, qint64 nowMs) {
    if (m_ignoreUntilMs && nowMs < *m_ignoreUntilMs) {
        m_counters.bytesIgnored += bytes.size();
        return;
    }
    for (const char c : bytes) {
        if (c != '\r' && c != '\n') {
            if (m_line.size() < kMaxLineLength)
                m_line.append(c);
            else
                m_lineTooLong = true;
            continue;
        }
        QByteArray line = std::exchange(m_line, {});
        if (std::exchange(m_lineTooLong, false))
            continue;
        while (line.endsWith(' '))
            line.chop(1);
        if (line.isEmpty())
            continue;
        ++m_counters.commands;
        if (answering())
            execute(line, nowMs);
    }
}

void Ar488Simulator::flood(qint64 nowMs) {
    QByteArray noise(m_config.floodBytes, '\0');
    m_noise.fill(noise.data(), noise.size());
    ++m_counters.floods;
    queueOutput(std::move(noise), nowMs);
}

QByteArray Ar488Simulator::takeDue(qint64 nowMs) {
    QByteArray due;
    while (!m_output.empty() && m_output.front().dueMs <= nowMs) {
        due += m_output.front().bytes;
        m_output.pop_front();
    }
    return due;
}

std::optional<qint64> Ar488Simulator::nextDueMs() const {
    if (m_output.empty())
        return std::nullopt;
    return m_output.front().dueMs;
}

bool Ar488Simulator::vanished() const {
    return m_config.vanishAfterReads && m_counters.eepromReads >= *m_config.vanishAfterReads;
}

bool Ar488Simulator::answering() const {
    if (m_config.silent || vanished())
        return false;
    return !m_config.stopAfterReads || m_counters.eepromReads < *m_config.stopAfterReads;
}

void Ar488Simulator::execute(const QByteArray& command, qint64 nowMs) {
    const int blank = command.indexOf(' ');
    const QByteArray word = blank < 0 ? command : command.left(blank);
    const QByteArray argument = blank < 0 ? QByteArray() : command.mid(blank + 1).trimmed();

    if (command == "++ver") {
        answer(m_config.versionLine, nowMs);
    } else if (word == "++addr") {
        if (const auto address = parseDecimal(argument))
            m_lastAddress = *address;
    } else if (command == "++fndl") {
        answer(m_config.transmitFailed ? QByteArray("Transmit failed!")
                                       : QByteArray::number(m_config.gpibAddress),
               nowMs);
    } else if (command == "VN") {
        m_instrumentReply = QByteArray::number(m_config.firmwareVersion);
        m_replyIsEepromByte = false;
    } else if (command.startsWith("PE")) {
        const auto address = parseDecimal(command.mid(2));
        if (address && *address >= kFirstAddress && *address <= kLastAddress) {
            const auto value = static_cast<unsigned char>(m_config.image[*address - kFirstAddress]);
            m_instrumentReply = QByteArray::number(value);
            m_replyIsEepromByte = true;
        }
    } else if (command == "++read") {
        readInstrument(nowMs);
    }
    // "++eor", "++auto" and anything unknown: accepted without an answer.
}

void Ar488Simulator::readInstrument(qint64 nowMs) {
    if (!m_instrumentReply)
        return;
    const QByteArray reply = *std::exchange(m_instrumentReply, std::nullopt);
    if (!m_replyIsEepromByte) {
        answer(reply, nowMs);
        return;
    }
    const int read = ++m_counters.eepromReads;
    if (isNth(read, m_config.dropEvery)) {
        ++m_counters.repliesDropped;
    } else {
        const bool garbled = isNth(read, m_config.garbageEvery);
        const bool late = isNth(read, m_config.lateEvery);
        m_counters.repliesGarbled += garbled ? 1 : 0;
        m_counters.repliesDelayed += late ? 1 : 0;
        answer(garbled ? QByteArray("ERR") : reply, nowMs, late ? m_config.lateDelay.count() : 0);
    }
    if (m_config.floodAfterReads && read == *m_config.floodAfterReads)
        flood(nowMs);
}

void Ar488Simulator::answer(const QByteArray& text, qint64 nowMs, qint64 extraDelayMs) {
    const qint64 dueMs = nowMs + m_config.latency.count() + extraDelayMs;
    if (!m_config.splitAnswers) {
        queueOutput(text + "\r\n", dueMs);
        return;
    }
    // Split inside the text, so that both parts carry something the program
    // has to put together (or fail to).
    const qsizetype cut = (text.size() + 1) / 2;
    queueOutput(text.left(cut), dueMs);
    queueOutput(text.mid(cut) + "\r\n", dueMs + m_config.splitGap.count());
}

void Ar488Simulator::queueOutput(QByteArray bytes, qint64 dueMs) {
    // One serial line: an answer never overtakes one queued before it.
    if (!m_output.empty())
        dueMs = std::max(dueMs, m_output.back().dueMs);
    m_output.push_back({dueMs, std::move(bytes)});
}

} // namespace sim
