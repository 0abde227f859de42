#include "GpibBus.h"

#include <algorithm>

namespace sim {

namespace {

using std::chrono::microseconds;

// Measured on the stock firmware (the transcripts): unaddressing the bus and
// addressing a device to talk takes the adapter 0.3 ms;
constexpr microseconds kAddressing{300};
// a device with its reply ready has it on the serial line 0.2 ms later;
constexpr microseconds kTalk{200};
// unaddressing the bus after a reply takes 0.5 ms before the next command;
constexpr microseconds kUnaddressing{500};
// addressing a listener and sending it a short message, 0.5 ms.
constexpr microseconds kWrite{500};
// With no device on the bus each of the three addressing bytes waits out the
// time-out: a read blocks the adapter 3 x the time-out, a command followed by
// an automatic read 6 x (absent.jsonl).
constexpr int kEmptyBusTimeOuts = 3;

} // namespace

GpibBus::GpibBus(const SimConfig& config)
    : m_instrument(config)
    , m_instrumentPresent(config.instrumentPresent)
    , m_instrumentAddress(config.gpibAddress)
    , m_otherListeners(config.otherListeners) {}

bool GpibBus::empty() const {
    return !m_instrumentPresent && m_otherListeners.empty();
}

bool GpibBus::listensAt(int address) const {
    return instrumentAt(address) || std::find(m_otherListeners.begin(), m_otherListeners.end(),
                                              address) != m_otherListeners.end();
}

bool GpibBus::instrumentAt(int address) const {
    return m_instrumentPresent && address == m_instrumentAddress;
}

GpibBus::Time GpibBus::write(int address, const QByteArray& bytes, Time start, Time timeOut) {
    if (empty())
        return start + kEmptyBusTimeOuts * timeOut;
    if (!listensAt(address))
        return unheard(start, timeOut);
    if (instrumentAt(address))
        m_instrument.listen(bytes, start + kWrite);
    return start + kWrite;
}

GpibBus::Read GpibBus::read(int address, Time start, Time timeOut) {
    if (empty())
        return {std::nullopt, std::nullopt, start + kEmptyBusTimeOuts * timeOut};
    const Time giveUp = unheard(start, timeOut);
    if (!instrumentAt(address))
        return {std::nullopt, std::nullopt, giveUp};
    const auto talk = m_instrument.talk(start + kAddressing, giveUp);
    if (!talk)
        return {std::nullopt, std::nullopt, giveUp};
    const Time replyAt = talk->at + kTalk;
    return {talk->reply, replyAt, replyAt + kUnaddressing, talk->eoi};
}

GpibBus::Time GpibBus::unheard(Time start, Time timeOut) {
    return start + kAddressing + timeOut;
}

} // namespace sim
