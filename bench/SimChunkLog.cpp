#include "SimChunkLog.h"

#include <QFile>
#include <QRegularExpression>

namespace bench {

QList<ReadLoopCommand> readLoopCommandsFromChunkLog(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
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
        if (blank <= 0)
            continue;
        bool ok = false;
        const double timeMs = line.left(blank).toDouble(&ok);
        if (!ok)
            continue;
        auto matches = kCommand.globalMatch(line, blank + 1);
        while (matches.hasNext()) {
            const QRegularExpressionMatch match = matches.next();
            if (match.captured(1).isEmpty())
                commands.append({ReadLoopCommand::Kind::FetchValue, timeMs, 0});
            else
                commands.append(
                    {ReadLoopCommand::Kind::ReadAddress, timeMs, match.captured(1).toInt()});
        }
    }
    return commands;
}

} // namespace bench
