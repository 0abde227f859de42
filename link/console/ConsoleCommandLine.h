#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace console {

enum class Command { Read, Verify, Probe, Compare, Convert };

// One command as the user gave it, checked: every option it needs is there,
// and none it does not take.
struct ConsoleRequest {
    Command command = Command::Read;
    QString portText;
    // read: -o FILE, in the order given.
    QStringList outputs;
    // read: --verify.
    bool verifyTwice = false;
    // read: --quick, verified by itself.
    bool quick = false;
    std::optional<int> gpibAddress;
    // verify: the saved image; compare: the two images; convert: from, to.
    QStringList files;
};

struct ParsedCommandLine {
    enum class Outcome { Run, ShowHelp, ShowVersion, Usage };
    Outcome outcome = Outcome::Usage;
    ConsoleRequest request;
    // For Usage: what is wrong, in one line.
    QString error;
};

// The commands, in the order the help lists them.
QStringList commandNames();

// Whether the arguments (the program's name first) name a command, so that
// the console runs instead of the window. The command is the first argument
// that is no option and no option's value.
bool namesConsoleCommand(const QStringList& arguments);

ParsedCommandLine parseConsoleCommandLine(const QStringList& arguments);

} // namespace console
