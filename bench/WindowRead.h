#pragma once

#include "ReadRow.h"
#include "Runtime.h"

#include <QString>

namespace bench {

// Where the simulator listens and logs what it receives.
struct SimulatorSide {
    QString device;
    QString chunkLog;
};

// A read through the real window (TMain) whose link pauses on `runtime`:
// the paced wait timed first with the window shown and the port closed
// (`waitsEach` waits of each of the link's pauses), then Open, Search...,
// "Marconi 2955 ?" and "Read EEPROM" clicked like a person's.
ReadRow windowReadRow(Runtime& runtime, const SimulatorSide& simulator, int waitsEach);

// The paced wait alone, timed the same way, with no read.
ReadRow pacedWaitRow(Runtime& runtime, int waitsEach);

} // namespace bench
