#pragma once

#include "SequentialFirmware.h"
#include "SimConfig.h"

namespace sim {

// The stock AR488 firmware, as recorded from 0.53.04 (and 0.51.09, which has
// no "++fndl"). It runs one command at a time: a read or an instrument command
// keeps it busy until the reply has come or its read time-out has passed, and
// what arrives meanwhile waits in the serial input buffer, or is lost when that
// is full.
class StockFirmware : public SequentialFirmware {
public:
    explicit StockFirmware(const SimConfig& config);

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

    void execute(const QByteArray& line, Time at, SerialSide& out) override;
    // "++addr N" has set a valid address.
    void addressed();
    void search(const QByteArray& argument, Time at, SerialSide& out);
    void instrumentCommand(const QByteArray& message, Time at, SerialSide& out);
    void read(Time start, SerialSide& out);
    Time readTimeOut() const;
    bool loseStaleTransfer(Time at);

    GpibBus m_bus;
    // The firmware's own version text, and the one "++ver" answers, which
    // owners may have changed.
    QByteArray m_ownVersionLine;
    QByteArray m_versionLine;
    bool m_canSearch = true;
    Settings m_settings;
    StaleAddress m_staleAddress = StaleAddress::None;
    std::optional<int> m_lastAddress;
};

} // namespace sim
