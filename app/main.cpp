#include "CommandLine.h"
#include "ConsoleCommandLine.h"
#include "ConsoleMain.h"
#include "ExitCode.h"
#include "LinkSession.h"
#include "PortName.h"
#include "QtLinkPlatform.h"
#include "TMain.h"

#include <QApplication>

#include <cstdio>

namespace {

QStringList argumentList(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication::setApplicationVersion(QStringLiteral(MARCONI_EEPROM_VERSION));

    // A command runs on the console and never touches the GUI, so that it
    // works where there is no display.
    const QStringList arguments = argumentList(argc, argv);
    if (console::namesConsoleCommand(arguments))
        return console::runConsole(argc, argv);

    // --help and --version work without a display, so they are answered
    // before the GUI starts.
    CommandLine early;
    const CommandLine::Outcome earlyOutcome = early.parse(arguments);
    if (earlyOutcome == CommandLine::Outcome::ShowHelp ||
        earlyOutcome == CommandLine::Outcome::ShowVersion) {
        const QCoreApplication console(argc, argv);
        early.printAndExit();
    }
    // A mistyped command must not start the window, which needs a display.
    if (earlyOutcome == CommandLine::Outcome::UnknownCommand) {
        std::fprintf(stderr, "%s\n", qPrintable(early.errorText()));
        return static_cast<int>(console::ExitCode::Usage);
    }

    // QApplication takes its own options (-platform, -style...) out of the
    // arguments; what is left must be ours.
    QApplication application(argc, argv);
    // Wayland desktops find the window's icon through the installed desktop entry.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.marconieeprom.MarconiEeprom"));
    CommandLine commandLine;
    switch (commandLine.parse(QCoreApplication::arguments())) {
    case CommandLine::Outcome::Run:
        break;
    case CommandLine::Outcome::ShowHelp:
    case CommandLine::Outcome::ShowVersion:
        commandLine.printAndExit();
    case CommandLine::Outcome::UnknownCommand:
    case CommandLine::Outcome::Fail:
        std::fprintf(stderr, "%s\n", qPrintable(commandLine.errorText()));
        return static_cast<int>(console::ExitCode::Usage);
    }

    QtLinkPlatform platform;
    LinkSession session(platform, ports::initialPortName());
    TMain window(session);
    commandLine.applyTo(window);
    window.show();
    return application.exec();
}
