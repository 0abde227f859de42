#pragma once

#include "SimConfig.h"

#include <QByteArray>

#include <chrono>
#include <optional>

namespace sim {

// A reply of the instrument, without the CR LF that ends it on the bus.
struct InstrumentReply {
    QByteArray text;
    // The EEPROM address whose byte the text gives; none for other replies.
    std::optional<int> eepromAddress;
};

// The Marconi 2955 on the GPIB bus: what it answers, when it is ready to, and
// what it sends when read again without a new command.
class Instrument {
public:
    explicit Instrument(const SimConfig& config);

    // "VN" gives the firmware version, "PE<address>" the EEPROM byte at a
    // decimal address from 0xF000 to 0xF7FF; anything else nothing.
    std::optional<InstrumentReply> replyTo(const QByteArray& message) const;

    // Bytes arrive at `now`. A message is complete at its LF (a CR before it
    // is dropped); until then its bytes wait for the rest. A complete message,
    // understood or not, replaces whatever the instrument had to say; its reply
    // is ready the reply delay later.
    void listen(const QByteArray& bytes, std::chrono::microseconds now);

    struct Talk {
        InstrumentReply reply;
        std::chrono::microseconds at{0};
        // EOI asserted with the reply's last byte, its LF.
        bool eoi = false;
    };
    // Addressed to talk from `from` until `until`: what it sends and when, or
    // nothing when it has nothing ready by then.
    std::optional<Talk> talk(std::chrono::microseconds from, std::chrono::microseconds until);

private:
    QByteArray m_image;
    int m_firmwareVersion;
    SecondRead m_secondRead;
    std::chrono::milliseconds m_replyDelay;
    bool m_assertsEoi = false;
    // The start of a message whose LF has not come yet.
    QByteArray m_partial;
    std::optional<InstrumentReply> m_waiting;
    std::chrono::microseconds m_readyAt{0};
    // The last reply sent, for SecondRead::Repeat.
    std::optional<InstrumentReply> m_lastSent;
};

} // namespace sim
