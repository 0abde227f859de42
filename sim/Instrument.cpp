/*
 * Turns command bytes from the bus into at most one pending reply and hands it out when the
 * instrument is addressed to talk. listen() gathers bytes into messages and stores what replyTo()
 * makes of each; talk() later moves that reply from m_waiting to m_lastSent. Callers supply all
 * times, so nothing here reads a clock.
 */
#include "Instrument.h"

#include "Decimal.h"

#include <algorithm>
#include <utility>

namespace sim {

namespace {

constexpr int kFirstAddress = kImageBaseAddress;
constexpr int kLastAddress = kImageBaseAddress + kImageSize - 1;

} // namespace

Instrument::Instrument(const SimConfig& config)
    : m_image(config.image)
    , m_firmwareVersion(config.firmwareVersion)
    , m_secondRead(config.secondRead)
    , m_replyDelay(config.replyDelay)
    , m_assertsEoi(config.instrumentEoi) {}

std::optional<InstrumentReply> Instrument::replyTo(const QByteArray& message) const {
    if (message == "VN")
        return InstrumentReply{QByteArray::number(m_firmwareVersion), std::nullopt};
    if (!message.startsWith("PE"))
        return std::nullopt;
    const auto address = parseDecimal(message.mid(2));
    if (!address || *address < kFirstAddress || *address > kLastAddress)
        return std::nullopt;
    // The unsigned cast keeps bytes from 0x80 up positive: 0xC8 gives "200", not "-56".
    const auto value = static_cast<unsigned char>(m_image[*address - kFirstAddress]);
    return InstrumentReply{QByteArray::number(value), *address};
}

void Instrument::listen(const QByteArray& bytes, std::chrono::microseconds now) {
    m_partial += bytes;
    for (qsizetype end = m_partial.indexOf('\n'); end >= 0; end = m_partial.indexOf('\n')) {
        QByteArray message = m_partial.left(end);
        m_partial.remove(0, end + 1);
        if (message.endsWith('\r'))
            message.chop(1);
        // With several messages in one chunk, the last one decides what is waiting.
        m_waiting = replyTo(message);
        m_readyAt = now + m_replyDelay;
        m_lastSent.reset();
    }
}

std::optional<Instrument::Talk> Instrument::talk(std::chrono::microseconds from,
                                                 std::chrono::microseconds until) {
    if (m_waiting) {
        const auto at = std::max(from, m_readyAt);
        // Too late for this read, but the reply stays in m_waiting for a later one.
        if (at > until)
            return std::nullopt;
        m_lastSent = std::exchange(m_waiting, std::nullopt);
        return Talk{*m_lastSent, at, m_assertsEoi};
    }
    if (m_secondRead == SecondRead::Repeat && m_lastSent)
        return Talk{*m_lastSent, from, m_assertsEoi};
    return std::nullopt;
}

} // namespace sim
