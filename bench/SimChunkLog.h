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
// order. A chunk is stamped when the simulator read it, so a command that came
// together with another carries that chunk's time. Empty when the file cannot
// be read.
QList<ReadLoopCommand> readLoopCommandsFromChunkLog(const QString& path, QString* error = nullptr);

} // namespace bench
