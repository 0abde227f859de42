#include "CommandLine.h"

#include "HelpText.h"
#include "TMain.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

CommandLine::CommandLine()
    : m_portOption(QStringLiteral("port"),
                   QCoreApplication::translate("CommandLine",
                                               "Show TEXT in the serial port box at start-up."),
                   QStringLiteral("TEXT"))
    , m_helpOption(m_parser.addHelpOption())
    , m_versionOption(m_parser.addVersionOption()) {
    m_parser.setApplicationDescription(QCoreApplication::translate(
        "CommandLine", "Backs up the EEPROM of a Marconi 2955 through an AR488 GPIB adapter."));
    m_parser.addOption(m_portOption);
}

CommandLine::Outcome CommandLine::parse(const QStringList& arguments) {
    if (!m_parser.parse(arguments)) {
        m_errorText = m_parser.errorText();
        return Outcome::Fail;
    }
    if (asksForHelp())
        return Outcome::ShowHelp;
    if (m_parser.isSet(m_versionOption))
        return Outcome::ShowVersion;
    if (!m_parser.positionalArguments().isEmpty()) {
        m_errorText =
            QCoreApplication::translate(
                "CommandLine",
                "'%1' is no command: the commands are read, verify, compare and "
                "convert, and the window takes --port TEXT.\nTry 'marconi-eeprom --help'.")
                .arg(m_parser.positionalArguments().constFirst());
        return Outcome::UnknownCommand;
    }
    return Outcome::Run;
}

std::optional<QString> CommandLine::portText() const {
    if (!m_parser.isSet(m_portOption))
        return std::nullopt;
    return m_parser.value(m_portOption);
}

void CommandLine::applyTo(TMain& window) const {
    if (const std::optional<QString> text = portText())
        window.setPortText(*text);
}

bool CommandLine::asksForHelp() const {
    return m_parser.isSet(m_helpOption) || m_parser.isSet(QStringLiteral("help-all"));
}

void CommandLine::printAndExit() {
    // --help-all gets the whole help too: Qt's own would list the window's
    // option without the commands. process() prints --version and exits.
    if (asksForHelp()) {
        std::printf("%s\n", qPrintable(console::helpText()));
        std::exit(EXIT_SUCCESS);
    }
    m_parser.process(*QCoreApplication::instance());
    std::exit(EXIT_SUCCESS);
}
