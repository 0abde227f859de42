/*
 * Decides whether the program's arguments ask for a console command, and turns them into a checked
 * request. A table with one rule per command drives both: its rows give the command names, the
 * options each command accepts and the number of files it needs. namesConsoleCommand only scans
 * for the command word, while parseConsoleCommandLine parses everything with QCommandLineParser,
 * then checks the options and the file count before it fills the request. The first problem found
 * becomes the error text of a Usage outcome.
 */
#include "ConsoleCommandLine.h"

#include "GpibAddress.h"
#include "PortName.h"

#include <QCommandLineParser>

namespace console {

namespace {

// What each command takes.
struct CommandRule {
    QString name;
    Command command;
    bool takesPort;
    bool takesOutputs;
    bool takesVerify;
    bool takesQuick;
    // Counts the words after the command; read has 0 because its files come with -o.
    qsizetype fileCount;
    QString filesText;
};

// The four flags stand for port, outputs, verify and quick, in that order. A field added in
// between shifts the meaning of every row.
const CommandRule kRules[] = {
    {QStringLiteral("read"), Command::Read, true, true, true, true, 0,
     QStringLiteral("each FILE after -o")},
    {QStringLiteral("verify"), Command::Verify, true, false, false, true, 1,
     QStringLiteral("one FILE, the saved image")},
    {QStringLiteral("probe"), Command::Probe, true, false, false, false, 0,
     QStringLiteral("no FILE")},
    {QStringLiteral("compare"), Command::Compare, false, false, false, false, 2,
     QStringLiteral("two FILEs, the images")},
    {QStringLiteral("convert"), Command::Convert, false, false, false, false, 2,
     QStringLiteral("two FILEs, the image and the new file")},
};

// Options that take a value: the word after one is no command.
const QStringList kValueOptions = {QStringLiteral("--port"), QStringLiteral("-o"),
                                   QStringLiteral("--output"), QStringLiteral("--address")};

// Matches the exact name, case included, and gives nullptr for an unknown one. The pointer refers
// to the static table, so it stays valid.
const CommandRule* ruleFor(const QString& name) {
    for (const CommandRule& rule : kRules) {
        if (rule.name == name)
            return &rule;
    }
    return nullptr;
}

// A value name such as TEXT makes an option take a value. Such an option also belongs in
// kValueOptions, or namesConsoleCommand takes its value for the command.
struct Options {
    QCommandLineOption port{QStringLiteral("port"), QString(), QStringLiteral("TEXT")};
    QCommandLineOption output{
        {QStringLiteral("o"), QStringLiteral("output")}, QString(), QStringLiteral("FILE")};
    QCommandLineOption verify{QStringLiteral("verify")};
    QCommandLineOption quick{QStringLiteral("quick")};
    QCommandLineOption address{QStringLiteral("address"), QString(), QStringLiteral("N")};
    // --help-all as well, as a Qt program takes it: there is no more help than the whole.
    QCommandLineOption help{
        {QStringLiteral("h"), QStringLiteral("help"), QStringLiteral("help-all")}};
    QCommandLineOption version{{QStringLiteral("v"), QStringLiteral("version")}};
};

ParsedCommandLine usage(const QString& error) {
    ParsedCommandLine parsed;
    parsed.error = error;
    return parsed;
}

// The rule's checks of the options given; an empty text when all is well.
QString optionError(const CommandRule& rule, const QCommandLineParser& parser,
                    const Options& options) {
    const auto refuse = [&rule](const QString& option) {
        return QStringLiteral("%1 takes no %2.").arg(rule.name, option);
    };
    if (!rule.takesPort && parser.isSet(options.port))
        return refuse(QStringLiteral("--port"));
    // The address goes with the port: a command without the one refuses the other.
    if (!rule.takesPort && parser.isSet(options.address))
        return refuse(QStringLiteral("--address"));
    if (!rule.takesOutputs && parser.isSet(options.output))
        return refuse(QStringLiteral("-o"));
    if (!rule.takesVerify && parser.isSet(options.verify))
        return refuse(QStringLiteral("--verify"));
    if (!rule.takesQuick && parser.isSet(options.quick))
        return refuse(QStringLiteral("--quick"));
    if (rule.takesPort && !parser.isSet(options.port))
        return QStringLiteral("%1 needs --port TEXT, the adapter's serial port.").arg(rule.name);
    if (rule.takesPort && !ports::portNameFromText(parser.value(options.port)))
        return QStringLiteral("--port \"%1\" names no serial port: give its device "
                              "(/dev/ttyACM0) or its name (ttyACM0).")
            .arg(parser.value(options.port));
    if (rule.takesOutputs && !parser.isSet(options.output))
        return QStringLiteral("%1 needs at least one -o FILE.").arg(rule.name);
    // Text that is no number is refused just like a number out of range. Without the option the
    // request's address stays unset.
    if (parser.isSet(options.address)) {
        bool isNumber = false;
        const int address = parser.value(options.address).toInt(&isNumber);
        if (!isNumber || !gpib::isPrimaryAddress(address))
            return QStringLiteral("--address takes a GPIB address from %1 to %2, not \"%3\".")
                .arg(gpib::kFirstAddress)
                .arg(gpib::kLastAddress)
                .arg(parser.value(options.address));
    }
    return {};
}

} // namespace

QStringList commandNames() {
    QStringList names;
    for (const CommandRule& rule : kRules)
        names.append(rule.name);
    return names;
}

bool namesConsoleCommand(const QStringList& arguments) {
    // Starts at 1 to pass over the program's name. In "-o a.bin read" the word a.bin is skipped
    // and read decides; in "--port=X read" the option carries its own value, so nothing is
    // skipped.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // After "--" the next word decides, even if it begins with a dash; value() gives an empty
        // name when there is none.
        if (argument == QLatin1String("--"))
            return ruleFor(arguments.value(i + 1)) != nullptr;
        if (!argument.startsWith(QLatin1Char('-')))
            return ruleFor(argument) != nullptr;
        if (kValueOptions.contains(argument))
            ++i;
    }
    return false;
}

ParsedCommandLine parseConsoleCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    const Options options;
    parser.addOptions({options.port, options.output, options.verify, options.quick, options.address,
                       options.help, options.version});
    // parse(), unlike process(), returns on a bad option instead of ending the program, so the
    // caller chooses the exit status.
    if (!parser.parse(arguments))
        return usage(parser.errorText());
    ParsedCommandLine parsed;
    // Asked before the command is looked up, so that --help works without one.
    if (parser.isSet(options.help)) {
        parsed.outcome = ParsedCommandLine::Outcome::ShowHelp;
        return parsed;
    }
    if (parser.isSet(options.version)) {
        parsed.outcome = ParsedCommandLine::Outcome::ShowVersion;
        return parsed;
    }
    QStringList files = parser.positionalArguments();
    // The first word is the command, and what stays in files are its FILEs.
    const QString name = files.isEmpty() ? QString() : files.takeFirst();
    const CommandRule* rule = ruleFor(name);
    if (!rule)
        return usage(QStringLiteral("Unknown command \"%1\".").arg(name));
    if (const QString error = optionError(*rule, parser, options); !error.isEmpty())
        return usage(error);
    if (files.size() != rule->fileCount)
        return usage(QStringLiteral("%1 takes %2.").arg(rule->name, rule->filesText));

    parsed.outcome = ParsedCommandLine::Outcome::Run;
    ConsoleRequest& request = parsed.request;
    request.command = rule->command;
    request.portText = parser.value(options.port);
    request.outputs = parser.values(options.output);
    request.verifyTwice = parser.isSet(options.verify);
    request.quick = parser.isSet(options.quick);
    // optionError has already checked the number, so the conversion needs no second test.
    if (parser.isSet(options.address))
        request.gpibAddress = parser.value(options.address).toInt();
    request.files = files;
    return parsed;
}

} // namespace console
