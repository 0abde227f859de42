#pragma once

#include "Firmware.h"
#include "Instrument.h"
#include "LineReader.h"
#include "SimConfig.h"

namespace sim {

// The adapter this program was first written for. It answers every command at
// once, `latency` later: a bare "++fndl" with the instrument's address, "++read"
// with the instrument's reply (each reply once; a newer command replaces it).
// Anything else is accepted without a word.
class OriginalFirmware : public Firmware {
public:
    explicit OriginalFirmware(const SimConfig& config);

    void receive(const QByteArray& bytes, qint64 nowMs, SerialSide& out) override;
    void advanceTo(qint64, SerialSide&) override {}
    std::optional<qint64> nextWakeMs() const override { return std::nullopt; }
    // A half-received command is lost.
    void portClosed(qint64, SerialSide&) override { m_line.clear(); }
    void restart() override;
    std::optional<int> lastAddress() const override { return m_lastAddress; }

private:
    void execute(const QByteArray& command, qint64 nowMs, SerialSide& out);

    Instrument m_instrument;
    std::chrono::milliseconds m_latency;
    QByteArray m_versionLine;
    int m_gpibAddress;
    // No instrument, or the search fault: "++fndl" fails.
    bool m_searchFails;
    bool m_instrumentPresent;
    LineReader m_line;
    std::optional<int> m_lastAddress;
    // The instrument's reply waiting for "++read".
    std::optional<InstrumentReply> m_reply;
};

} // namespace sim
