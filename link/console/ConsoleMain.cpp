#include "ConsoleMain.h"

#include "ConsoleCommandLine.h"
#include "FileCommands.h"
#include "HelpText.h"
#include "InstrumentCommands.h"
#include "QtSession.h"
#include "StdioStreams.h"

#include <QCoreApplication>

namespace console {

namespace {

ExitCode runCommand(ConsoleText& text, const ConsoleRequest& request) {
    const SessionRunner onInstrument = [&text, &request](const ReadOptions& options,
                                                         ImageHandler onImage) {
        return runQtSession(text, request.portText, options, std::move(onImage));
    };
    switch (request.command) {
    case Command::Read:
        return runRead(text, request, onInstrument);
    case Command::Verify:
        return runVerify(text, request, onInstrument);
    case Command::Compare:
        return runCompare(text, request);
    case Command::Convert:
        return runConvert(text, request);
    }
    return ExitCode::Usage;
}

} // namespace

int runConsole(int argc, char* argv[]) {
    const QCoreApplication application(argc, argv);
    StdioStreams streams;
    ConsoleText text(streams);
    const ParsedCommandLine parsed = parseConsoleCommandLine(QCoreApplication::arguments());
    switch (parsed.outcome) {
    case ParsedCommandLine::Outcome::ShowHelp:
        text.result(helpText());
        return static_cast<int>(ExitCode::Success);
    case ParsedCommandLine::Outcome::ShowVersion:
        text.result(QCoreApplication::applicationName() + QLatin1Char(' ') +
                    QCoreApplication::applicationVersion());
        return static_cast<int>(ExitCode::Success);
    case ParsedCommandLine::Outcome::Usage:
        text.note(QStringLiteral("%1: %2\nTry '%1 --help'.")
                      .arg(QCoreApplication::applicationName(), parsed.error));
        return static_cast<int>(ExitCode::Usage);
    case ParsedCommandLine::Outcome::Run:
        break;
    }
    return static_cast<int>(runCommand(text, parsed.request));
}

} // namespace console
