#pragma once

#include "Ar488Simulator.h"
#include "ConsoleText.h"
#include "ExitCode.h"
#include "InstrumentRun.h"
#include "LinkSession.h"
#include "RecordingStreams.h"
#include "RewritingChannel.h"
#include "SimPlatform.h"
#include "SimScheduler.h"
#include "SimulatedChannel.h"

#include <QStringList>

#include <chrono>
#include <functional>

namespace consoletest {

// A console command on simulated time, with the exact link and console code
// the program runs: the simulated adapter and instrument behind the serial
// line, a clock that moves only when the code waits, and standard output and
// error recorded. A whole read takes milliseconds.
class ConsoleRig {
public:
    // The device the simulated adapter answers on, and the --port naming it.
    static QString devicePath();

    explicit ConsoleRig(const sim::SimConfig& adapterConfig = {}, bool terminal = false);

    // Runs the program's command line (without the program's name), as the
    // program does; an instrument session runs until it ends.
    console::ExitCode run(const QStringList& arguments);
    // While a session runs: what happens at `time` of simulated time.
    void at(std::chrono::milliseconds time, std::function<void()> event) {
        scheduler.at(time.count(), std::move(event));
    }
    // Ctrl+C, at `time`.
    void interruptAt(std::chrono::milliseconds time);

    // The bytes written to the adapter, in order.
    QByteArray wire() const { return line.wire(); }
    // How many read passes asked for an address.
    int passes() const;
    // The simulated EEPROM as an image: every byte as a value.
    image::EepromImage instrumentImage() const;

    SimScheduler scheduler;
    sim::Ar488Simulator adapter;
    SimulatedChannel line;
    RewritingChannel channel{line};
    SimPlatform platform{scheduler, channel};
    RecordingStreams streams;
    console::ConsoleText text{streams};

private:
    console::InstrumentRun* m_run = nullptr;
};

} // namespace consoletest
