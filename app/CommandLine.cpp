#include "CommandLine.h"

#include "ConsoleCommandLine.h"
#include "HelpText.h"
#include "TMain.h"

#include <QCoreApplication>

namespace {

// The options every Qt GUI program takes (QGuiApplication's and
// QApplication's), which the application object takes out of the arguments.
// They are known here only so that the one parse of the arguments, made
// before that object exists, lets them pass.
const char* const kQtOptionsWithValue[] = {"platform",    "platformpluginpath", "platformtheme",
                                           "plugin",      "qmljsdebugger",      "qwindowgeometry",
                                           "qwindowicon", "qwindowtitle",       "session",
                                           "display",     "geometry",           "style",
                                           "stylesheet"};
const char* const kQtFlags[] = {"reverse", "widgetcount"};

QCommandLineOption hidden(QCommandLineOption option) {
    option.setFlags(QCommandLineOption::HiddenFromHelp);
    return option;
}

} // namespace

CommandLine::CommandLine()
    : m_portOption(QStringLiteral("port"), QStringLiteral("Show TEXT in the serial port box."),
                   QStringLiteral("TEXT"))
    , m_helpOption(
          QStringList{QStringLiteral("h"), QStringLiteral("help"), QStringLiteral("help-all")})
    , m_versionOption(QStringList{QStringLiteral("v"), QStringLiteral("version")}) {
    // Qt's own options come with one dash: -platform, not -p -l -a ...
    m_parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    m_parser.addOptions({m_portOption, m_helpOption, m_versionOption});
    for (const char* name : kQtOptionsWithValue)
        m_parser.addOption(hidden({QLatin1String(name), QString(), QStringLiteral("value")}));
    for (const char* name : kQtFlags)
        m_parser.addOption(hidden(QCommandLineOption(QLatin1String(name))));
}

CommandLine::Outcome CommandLine::parse(const QStringList& arguments) {
    if (!m_parser.parse(arguments)) {
        m_errorText = m_parser.errorText();
        return Outcome::Fail;
    }
    if (m_parser.isSet(m_helpOption))
        return Outcome::ShowHelp;
    if (m_parser.isSet(m_versionOption))
        return Outcome::ShowVersion;
    if (!m_parser.positionalArguments().isEmpty()) {
        QStringList commands = console::commandNames();
        const QString last = commands.takeLast();
        m_errorText = QStringLiteral("'%1' is no command: the commands are %2 and %3, and the "
                                     "window takes --port TEXT.\nTry 'marconi-eeprom --help'.")
                          .arg(m_parser.positionalArguments().constFirst(),
                               commands.join(QStringLiteral(", ")), last);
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

QString CommandLine::helpOrVersionText() const {
    // The window's help is the whole help: the commands run from the same program.
    if (m_parser.isSet(m_helpOption))
        return console::helpText();
    return QCoreApplication::applicationName() + QLatin1Char(' ') +
           QCoreApplication::applicationVersion();
}
