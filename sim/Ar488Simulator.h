#pragma once

#include "SimConfig.h"
#include "SimCounters.h"
#include "SplitMix64.h"

#include <QByteArray>

#include <deque>
#include <optional>

namespace sim {

// An AR488 GPIB adapter with a Marconi 2955 behind it, as bytes in and bytes
// out at given times. It owns no clock and no thread: the caller passes the
// time (milliseconds on any monotonic scale) with every call, so the same
// object serves simulated-time tests and the pseudo-terminal host.
class Ar488Simulator {
public:
    explicit Ar488Simulator(SimConfig config = {});

    void portOpened(qint64 nowMs);
    // Output not yet sent and a half-received command are lost.
    void portClosed(qint64 nowMs);
    void receive(const QByteArray& bytes, qint64 nowMs);
    // Queues config().floodBytes of noise, due at once.
    void flood(qint64 nowMs);

    // Every output byte due at or before nowMs, in order, removed from the queue.
    QByteArray takeDue(qint64 nowMs);
    // When the next output byte falls due; nothing when no output is pending.
    std::optional<qint64> nextDueMs() const;

    const SimConfig& config() const { return m_config; }
    const QByteArray& image() const { return m_config.image; }
    const SimCounters& counters() const { return m_counters; }
    // The address of the last valid "++addr"; forgotten by a reset on open.
    std::optional<int> lastAddress() const { return m_lastAddress; }
    // True once vanishAfterReads EEPROM reads have been answered: the adapter
    // answers nothing more, and a host should drop the line once the output
    // already queued has gone.
    bool vanished() const;

private:
    struct Output {
        qint64 dueMs = 0;
        QByteArray bytes;
    };

    bool answering() const;
    void execute(const QByteArray& command, qint64 nowMs);
    void readInstrument(qint64 nowMs);
    void answer(const QByteArray& text, qint64 nowMs, qint64 extraDelayMs = 0);
    void queueOutput(QByteArray bytes, qint64 dueMs);
    static bool isNth(int count, int every) { return every > 0 && count % every == 0; }

    static constexpr quint64 kNoiseSeed = 0x488;

    SimConfig m_config;
    SimCounters m_counters;
    QByteArray m_line;
    bool m_lineTooLong = false;
    std::optional<qint64> m_ignoreUntilMs;
    std::optional<int> m_lastAddress;
    // The instrument's reply waiting for "++read"; a newer command replaces it.
    std::optional<QByteArray> m_instrumentReply;
    bool m_replyIsEepromByte = false;
    std::deque<Output> m_output;
    SplitMix64 m_noise{kNoiseSeed};
};

} // namespace sim
