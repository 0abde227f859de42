#pragma once

#include "ReadRow.h"
#include "WindowRead.h"

#include <QString>

namespace bench {

// A read through the program's command line, `program` read --port DEVICE -o
// FILE, in a process of its own against the same simulator: the read time
// from its first pass to its last value (as its progress lines tell them),
// passes and bytes, the loop's rhythm from the chunk log, and the CPU,
// context switches and peak memory of that process. Ends the benchmark when
// the command fails.
ReadRow consoleReadRow(const QString& program, const SimulatorSide& simulator);

} // namespace bench
