#pragma once

#include "Firmware.h"
#include "SimConfig.h"
#include "SimCounters.h"
#include "SplitMix64.h"

#include <QByteArray>

#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace sim {

// A GPIB adapter (an AR488 or a Prologix) with a Marconi 2955 behind it, as
// bytes in and bytes out at given times. It owns no clock and no thread: the
// caller passes the time (milliseconds on any monotonic scale, never going
// back) with every call, so the same object serves simulated-time tests and
// the pseudo-terminal host. The firmware (SimConfig::adapterFirmware) decides
// what the adapter answers; the faults and reply shapes act on what it sends.
class Ar488Simulator : private SerialSide {
public:
    explicit Ar488Simulator(SimConfig config = {});
    ~Ar488Simulator();
    Ar488Simulator(const Ar488Simulator&) = delete;
    Ar488Simulator& operator=(const Ar488Simulator&) = delete;

    void portOpened(qint64 nowMs);
    // Output not yet sent is lost; so is a half-received command, unless the
    // firmware runs one command at a time (stock, Prologix) and does not notice.
    void portClosed(qint64 nowMs);
    void receive(const QByteArray& bytes, qint64 nowMs);
    // Queues config().floodBytes of noise, due at once.
    void flood(qint64 nowMs);

    // Every output byte due at or before nowMs, in order, removed from the queue.
    QByteArray takeDue(qint64 nowMs);
    // When takeDue() next has something to do: the next output byte falls due,
    // or (stock, Prologix) the adapter, free again, takes up the commands it held
    // while busy, which may or may not send something. Nothing when neither.
    std::optional<qint64> nextDueMs() const;

    const SimConfig& config() const { return m_config; }
    const QByteArray& image() const { return m_config.image; }
    const SimCounters& counters() const { return m_counters; }
    // The address of the last valid "++addr"; forgotten by a reset on open.
    std::optional<int> lastAddress() const { return m_firmware->lastAddress(); }
    // True once vanishAfterReads EEPROM reads have been answered: the adapter
    // answers nothing more, and a host should drop the line once the output
    // already queued has gone.
    bool vanished() const;

private:
    struct Output {
        qint64 dueMs = 0;
        QByteArray bytes;
    };

    // SerialSide
    bool acceptCommand() override;
    void answer(const QByteArray& text, qint64 dueMs) override;
    void answerVersion(const QByteArray& text, qint64 dueMs) override;
    void send(const QByteArray& bytes, qint64 dueMs) override;
    void passOn(const InstrumentReply& reply, qint64 dueMs) override;
    SimCounters& tally() override { return m_counters; }

    // For the value faults: how often an EEPROM cell has been read, and when last.
    struct CellReads {
        int reads = 0;
        std::optional<qint64> lastMs;
    };

    bool answering() const;
    void chatterUntil(qint64 nowMs);
    void sendEepromValue(const InstrumentReply& reply, qint64 dueMs, int read);
    QByteArray valueReply(int eepromAddress, int read, qint64 nowMs);
    void rememberAsked(int eepromAddress);
    int askedBefore(int asks) const;
    int byteAt(int eepromAddress) const;
    const FlakyCell* flakyCell(int eepromAddress) const;
    bool shaped(int eepromAddress, int read) const;
    void queueOutput(QByteArray bytes, qint64 dueMs);
    // Whatever falls due first of the two queues.
    std::deque<Output>* nextOutput();
    static bool isNth(int count, int every) { return every > 0 && count % every == 0; }

    static constexpr quint64 kNoiseSeed = 0x488;

    SimConfig m_config;
    SimCounters m_counters;
    std::unique_ptr<Firmware> m_firmware;
    std::optional<qint64> m_ignoreUntilMs;
    std::deque<Output> m_output;
    // Late answers that later ones may overtake, in the order they fall due.
    std::deque<Output> m_lateOutput;
    SplitMix64 m_noise{kNoiseSeed};
    // For SimConfig::chatterEvery: when its next line is due.
    qint64 m_nextChatterMs = 0;
    // For shiftReplies and lag: the EEPROM addresses asked last, the latest at
    // the back, a repeated one once, as many as the longest lag needs.
    std::deque<int> m_asked;
    std::size_t m_askedKept = 0;
    std::vector<CellReads> m_cells;
    // Parts of replies that wait for the next "++ver" answer.
    QByteArray m_heldForVersion;
};

} // namespace sim
