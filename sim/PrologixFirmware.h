#pragma once

#include "SequentialFirmware.h"
#include "SimConfig.h"

namespace sim {

// A Prologix GPIB-USB controller (firmware 6.x) or a compatible. Like the stock
// AR488 it runs one command at a time and is busy while it waits on the bus,
// but on USB it loses no input. A read ends at EOI, at a given character or
// only at the read time-out; the settings live in the adapter's own EEPROM,
// which every change writes while "++savecfg" is on.
class PrologixFirmware : public SequentialFirmware {
public:
    explicit PrologixFirmware(const SimConfig& config);

    // The settings stored in the EEPROM come back.
    void restart() override;
    std::optional<int> lastAddress() const override { return m_lastAddress; }

    // Reported by users; the manual gives no default.
    static constexpr std::chrono::milliseconds kDefaultReadTimeOut{200};

    // What the setting commands set, as the EEPROM holds them when new; the
    // configuration may have stored another mode and "++eos".
    struct Settings {
        int mode = int(PrologixMode::Controller);
        int address = 0;
        int autoRead = 0;
        int eoi = 1;
        int eos = 0;
        int eotEnable = 0;
        int eotChar = 0;
        int readTimeOutMs = int(kDefaultReadTimeOut.count());
        // Never stored itself: on after every start.
        int saveConfig = 1;
    };

private:
    // What ends a read before its time-out; a plain "++read" has neither.
    struct ReadEnd {
        bool atEoi = false;
        std::optional<char> atCharacter;
    };

    // What a "++read" argument asks for; nothing for one it does not take.
    static std::optional<ReadEnd> readEnd(const QByteArray& argument);
    void execute(const QByteArray& line, Time at, SerialSide& out) override;
    // A setting command has set `setting`, which the EEPROM keeps if `stored`.
    void taken(int Settings::*setting, bool stored, SerialSide& out);
    void instrumentCommand(const QByteArray& message, Time at, SerialSide& out);
    void read(ReadEnd end, Time start, SerialSide& out);
    bool controlsTheBus() const;
    Time readTimeOut() const;

    GpibBus m_bus;
    QByteArray m_versionLine;
    UnknownCommand m_unknownCommand = UnknownCommand::Silent;
    // The settings in force, and those in the EEPROM.
    Settings m_settings;
    Settings m_stored;
    std::optional<int> m_lastAddress;
};

} // namespace sim
