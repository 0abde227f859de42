/*
 * Runs the program as a console command and returns its exit status. The parsed arguments either
 * get an answer at once (help, version or a usage error) or go on to runCommand. The session
 * runner passed along binds the text and the port, so that a command supplies only its read
 * options and image handler.
 */
#include "ConsoleMain.h"

#include "Commands.h"
#include "HelpText.h"
#include "QtSession.h"
#include "StdioStreams.h"

#include <QCoreApplication>

namespace console {

int runConsole(int argc, char* argv[]) {
    // Has to exist before QCoreApplication::arguments() is called below.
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
    const SessionRunner onInstrument = [&text, &parsed](const ReadOptions& options,
                                                        ImageHandler onImage) {
        return runQtSession(text, parsed.request.portText, options, std::move(onImage));
    };
    return static_cast<int>(runCommand(text, parsed.request, onInstrument));
}

} // namespace console
