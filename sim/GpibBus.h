#pragma once

#include "Instrument.h"
#include "SimConfig.h"

#include <chrono>
#include <optional>
#include <vector>

namespace sim {

// The GPIB bus behind the adapter: the instrument (when present) and other
// listeners, and how long the adapter's transfers over it take. `timeOut` is
// the adapter's read time-out; times are on the caller's scale.
class GpibBus {
public:
    using Time = std::chrono::microseconds;

    explicit GpibBus(const SimConfig& config);

    // No device at all: nothing answers the adapter's handshake.
    bool empty() const;
    bool listensAt(int address) const;

    // Sends `bytes` (a message and the line end the adapter adds) to `address`
    // from `start`; returns when the adapter is done. Bytes nobody takes cost
    // the adapter its time-out.
    Time write(int address, const QByteArray& bytes, Time start, Time timeOut);

    struct Read {
        std::optional<InstrumentReply> reply;
        // When the reply goes out; nothing when the adapter gave up.
        std::optional<Time> replyAt;
        // When the adapter is free again, if it stops at the reply's end.
        Time done{0};
        // The instrument asserted EOI with the reply's last byte.
        bool eoi = false;
    };
    // Addresses `address` to talk from `start` and waits up to the time-out.
    Read read(int address, Time start, Time timeOut);
    // A transfer no device takes part in: when the adapter gives up.
    static Time unheard(Time start, Time timeOut);

private:
    bool instrumentAt(int address) const;

    Instrument m_instrument;
    bool m_instrumentPresent;
    int m_instrumentAddress;
    std::vector<int> m_otherListeners;
};

} // namespace sim
