#pragma once

#include "Firmware.h"
#include "GpibBus.h"
#include "LineReader.h"

namespace sim {

// A firmware that runs one command at a time. While a command keeps it busy
// (waiting on the bus), what arrives is held and run afterwards, in order, as
// far as the input line can hold it.
class SequentialFirmware : public Firmware {
public:
    void receive(const QByteArray& bytes, qint64 nowMs, SerialSide& out) override;
    void advanceTo(qint64 nowMs, SerialSide& out) override;
    std::optional<qint64> nextWakeMs() const override;
    // The board does not notice: it carries on with what it holds.
    void portClosed(qint64 nowMs, SerialSide& out) override { advanceTo(nowMs, out); }

protected:
    using Time = GpibBus::Time;

    // How the host's bytes reach the firmware.
    struct InputLine {
        // How long one byte takes to come down the line; zero: a chunk comes whole.
        Time byteTime{0};
        // How many bytes wait while the firmware is busy; what comes beyond is lost.
        int heldBytes = 0;
    };

    explicit SequentialFirmware(InputLine input);

    // Runs one complete command line that the adapter takes up at `at`.
    virtual void execute(const QByteArray& line, Time at, SerialSide& out) = 0;
    // The board restarts: what it held and a half-received command are lost.
    void clearInput();
    // Output is due at the first whole millisecond at or after its time.
    static qint64 dueMs(Time time);

    // When the firmware is done with its command.
    Time m_busyUntil{0};

private:
    void runUntil(Time time, SerialSide& out);
    void take(char c, Time at, SerialSide& out);

    InputLine m_input;
    // Bytes that arrived while the firmware was busy, in the order they came.
    QByteArray m_held;
    LineReader m_line;
    // When the last byte received so far has come down the line.
    Time m_lineFree{0};
};

} // namespace sim
