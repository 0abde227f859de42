#pragma once

#include <QList>
#include <QString>

namespace bench {

// One command of the read loop as the simulator received it: "PE" with an
// address, or the "++read " that fetches its value.
struct ReadLoopCommand {
    enum class Kind { ReadAddress, FetchValue };
    Kind kind = Kind::ReadAddress;
    double timeMs = 0;
    int address = 0; // "PE" only
};

// The read loop's commands in the simulator's chunk log (one line per received
// chunk: milliseconds with three decimals, a blank, the escaped bytes), in
// order, from byte `from` of the file on. A chunk is stamped when the
// simulator read it, so a command that came together with another carries
// that chunk's time. Empty when the file cannot be read.
QList<ReadLoopCommand> readLoopCommandsFromChunkLog(const QString& path, qint64 from = 0,
                                                    QString* error = nullptr);

// The read loop's rhythm, from the simulator's side of the line.
struct ReadLoopTimes {
    int passes = 0;
    QList<double> periodsMs;       // "PE" to the next "PE"
    QList<double> commandPausesMs; // "PE" to its "++read "
    QList<double> replyPausesMs;   // "++read " to the next "PE"
};

ReadLoopTimes readLoopTimes(const QList<ReadLoopCommand>& commands);

} // namespace bench
