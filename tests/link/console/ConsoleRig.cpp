/*
 * Runs a command line through the program's own parser and command code, with the instrument
 * session played on simulated time. run hands runCommand a callback that builds the link session,
 * starts it and moves the scheduler until there is an exit code. Meanwhile m_run points to that
 * session's run, which is how a scheduled interrupt reaches it.
 */
#include "ConsoleRig.h"

#include "Commands.h"
#include "ConsoleFiles.h"
#include "PortName.h"
#include "ReadLoop.h"

#include <gtest/gtest.h>

namespace consoletest {

namespace {
// Longer than any session: a read of 2048 passes that each took as long as a
// pass may last, twice over for --verify. A session still running then hangs.
constexpr std::chrono::milliseconds kSessionLimit = 2 * image::kImageSize * ReadLoop::kPassDeadline;
} // namespace

QString ConsoleRig::devicePath() {
    return QStringLiteral("/dev/ttySIM0");
}

ConsoleRig::ConsoleRig(const sim::SimConfig& adapterConfig, bool terminal)
    : adapter(adapterConfig)
    , line(scheduler, adapter, devicePath())
    , streams(terminal) {}

console::ExitCode ConsoleRig::run(const QStringList& arguments) {
    const console::ParsedCommandLine parsed =
        console::parseConsoleCommandLine(QStringList{QStringLiteral("marconi-eeprom")} + arguments);
    // Fails the test even if it expects Usage: only commands that parse belong here.
    if (parsed.outcome != console::ParsedCommandLine::Outcome::Run) {
        ADD_FAILURE() << "not a command: " << parsed.error.toStdString();
        return console::ExitCode::Usage;
    }
    const console::SessionRunner onInstrument = [this, &parsed](const console::ReadOptions& options,
                                                                console::ImageHandler onImage) {
        LinkSession session(platform, ports::initialPortName());
        const QString& portText = parsed.request.portText;
        console::InstrumentRun run(session, text, {portText, ports::portNameFromText(portText)},
                                   options, std::move(onImage));
        m_run = &run;
        run.start();
        scheduler.runUntil([&run] { return run.exitCode().has_value(); }, kSessionLimit.count());
        // run is local to the callback, so the pointer is cleared before it dies; an interrupt due
        // later finds null and does nothing.
        m_run = nullptr;
        if (!run.exitCode()) {
            ADD_FAILURE() << "the session never ended";
            return console::ExitCode::Interrupted;
        }
        return *run.exitCode();
    };
    return console::runCommand(text, parsed.request, onInstrument);
}

void ConsoleRig::interruptAt(std::chrono::milliseconds time) {
    at(time, [this] {
        if (m_run)
            m_run->interrupt();
    });
}

// Counts over everything written, so a repeated pass counts again.
int ConsoleRig::passes() const {
    return static_cast<int>(wire().count("PE"));
}

image::EepromImage ConsoleRig::instrumentImage() const {
    return eepromImageOf(adapter.image());
}

} // namespace consoletest
