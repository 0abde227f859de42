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

    // The window's options are parsed once, before the GUI starts: --help,
    // --version and a mistyped command need no display.
    CommandLine commandLine;
    switch (commandLine.parse(arguments)) {
    case CommandLine::Outcome::Run:
        break;
    case CommandLine::Outcome::ShowHelp:
    case CommandLine::Outcome::ShowVersion: {
        const QCoreApplication console(argc, argv);
        std::printf("%s\n", qPrintable(commandLine.helpOrVersionText()));
        return static_cast<int>(console::ExitCode::Success);
    }
    case CommandLine::Outcome::UnknownCommand:
    case CommandLine::Outcome::Fail:
        std::fprintf(stderr, "%s\n", qPrintable(commandLine.errorText()));
        return static_cast<int>(console::ExitCode::Usage);
    }

    // QApplication takes its own options (-platform, -style...) out of the arguments.
    QApplication application(argc, argv);
    // Where the window remembers its one choice between runs.
    QCoreApplication::setOrganizationName(QStringLiteral("marconi-eeprom"));
    // Wayland desktops find the window's icon through the installed desktop entry.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.marconieeprom.MarconiEeprom"));
    QtLinkPlatform platform;
    LinkSession session(platform, ports::initialPortName());
    TMain window(session);
    commandLine.applyTo(window);
    window.show();
    return application.exec();
}
