#pragma once

#include "Firmware.h"
#include "GpibBus.h"
#include "LineReader.h"
#include "SimConfig.h"

namespace sim {

// The stock AR488 firmware, as recorded from 0.53.04 (and 0.51.09, which has
// no "++fndl"). It runs one command at a time: a read or an instrument command
// keeps it busy until the reply has come or its read time-out has passed, and
// what arrives meanwhile waits in the serial input buffer, or is lost when that
// is full.
class StockFirmware : public Firmware {
public:
    explicit StockFirmware(const SimConfig& config);

    void receive(const QByteArray& bytes, qint64 nowMs, SerialSide& out) override;
    void advanceTo(qint64 nowMs, SerialSide& out) override;
    std::optional<qint64> nextWakeMs() const override;
    // The board does not notice: it carries on with what it holds.
    void portClosed(qint64 nowMs, SerialSide& out) override { advanceTo(nowMs, out); }
    void restart() override;
    std::optional<int> lastAddress() const override { return m_lastAddress; }

    // How long a read waits for a reply until "++read_tmo_ms" sets it: the
    // firmware's default, measured on the stock firmware (basics.jsonl).
    static constexpr std::chrono::milliseconds kDefaultReadTimeOut{1200};

    // What "++eor", "++auto", "++addr" and "++read_tmo_ms" set; a restart
    // brings back these defaults.
    struct Settings {
        int endOfRecord = 0;
        int autoRead = 0;
        int address = 1;
        int readTimeOutMs = int(kDefaultReadTimeOut.count());
    };

private:
    // After a search the firmware takes the last address it probed for the one
    // still addressed. When nobody listens there, the next instrument command
    // or read goes to nobody.
    enum class StaleAddress {
        None,
        UntilAddr, // "++addr N" puts it right ("++fndl all")
        UntilUsed, // only losing the next transfer does (an address list)
    };

    using Time = GpibBus::Time;

    void runUntil(Time time, SerialSide& out);
    void take(char c, Time at, SerialSide& out);
    void execute(const QByteArray& line, Time at, SerialSide& out);
    bool applySetting(const QByteArray& word, const QByteArray& argument, Time at, SerialSide& out);
    void search(const QByteArray& argument, Time at, SerialSide& out);
    void instrumentCommand(const QByteArray& message, Time at, SerialSide& out);
    void read(Time start, SerialSide& out);
    Time readTimeOut() const;
    bool loseStaleTransfer(Time at);

    GpibBus m_bus;
    QByteArray m_versionLine;
    bool m_canSearch;
    Settings m_settings;
    // Bytes that arrived while the firmware was busy, in the order they came.
    QByteArray m_held;
    LineReader m_line;
    // When the firmware is done with its command, and when the last byte
    // received so far has come down the serial line.
    Time m_busyUntil{0};
    Time m_lineFree{0};
    StaleAddress m_staleAddress = StaleAddress::None;
    std::optional<int> m_lastAddress;
};

} // namespace sim
