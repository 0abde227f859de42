/*
 * Turns the simulator's chunk log into the read loop's commands, and those into a pass count and
 * lists of pauses. A log line gives one time and the commands found in its text, in the order they
 * stand there. The second step walks that list once, remembering the last address command and
 * whether its fetch has come.
 */
#include "SimChunkLog.h"

#include <QFile>
#include <QRegularExpression>

namespace bench {

QList<ReadLoopCommand> readLoopCommandsFromChunkLog(const QString& path, qint64 from,
                                                    QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text) || !file.seek(from)) {
        if (error)
            *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return {};
    }
    // The commands and their line ends as the log escapes them: PE61440\r\n
    // and ++read \r\n (the blank sets it apart from the identification's).
    static const QRegularExpression kCommand(QStringLiteral(R"(PE(\d+)\\r\\n|\+\+read \\r\\n)"));
    QList<ReadLoopCommand> commands;
    while (!file.atEnd()) {
        const QString line = QString::fromLatin1(file.readLine());
        const qsizetype blank = line.indexOf(QLatin1Char(' '));
        // A line with no blank, or with one at its very start, has no time in front and is passed
        // over.
        if (blank <= 0)
            continue;
        bool ok = false;
        const double timeMs = line.left(blank).toDouble(&ok);
        if (!ok)
            continue;
        // Two commands in one chunk become two entries with the same time, so the pause between
        // them comes out as 0.
        auto matches = kCommand.globalMatch(line, blank + 1);
        while (matches.hasNext()) {
            const QRegularExpressionMatch match = matches.next();
            // The fetch alternative has no capture group, so an empty capture tells the two apart.
            if (match.captured(1).isEmpty())
                commands.append({ReadLoopCommand::Kind::FetchValue, timeMs, 0});
            else
                commands.append(
                    {ReadLoopCommand::Kind::ReadAddress, timeMs, match.captured(1).toInt()});
        }
    }
    return commands;
}

// PE at 0, fetch at 50 and PE at 250 give 2 passes, one period of 250, a command pause of 50 and a
// reply pause of 200.
ReadLoopTimes readLoopTimes(const QList<ReadLoopCommand>& commands) {
    using Kind = ReadLoopCommand::Kind;
    ReadLoopTimes times;
    double addressTime = 0;
    double fetchTime = 0;
    bool addressSeen = false;
    bool fetchSeen = false; // in the pass under way
    for (const ReadLoopCommand& command : commands) {
        if (command.kind == Kind::ReadAddress) {
            ++times.passes;
            // The first PE has none before it to measure from: n passes give n - 1 periods.
            if (addressSeen)
                times.periodsMs.append(command.timeMs - addressTime);
            if (fetchSeen)
                times.replyPausesMs.append(command.timeMs - fetchTime);
            addressTime = command.timeMs;
            addressSeen = true;
            fetchSeen = false;
        } else if (addressSeen && !fetchSeen) {
            // A fetch before the first PE, or a second one in the same pass, is left out of the
            // pauses.
            times.commandPausesMs.append(command.timeMs - addressTime);
            fetchTime = command.timeMs;
            fetchSeen = true;
        }
    }
    return times;
}

} // namespace bench
