#pragma once

#include "Runtime.h"

#include <QtGlobal>

// The paced wait between commands: handles every pending event while it waits,
// sleeping 1 ms per pass so it does not keep a processor busy. It lasts at
// least `ms` milliseconds (one pass for ms <= 0), never ends early, and
// measures time modulo 2^32 so a wrap of the tick count does not disturb it.
void WaitPumping(Runtime& runtime, qint32 ms);
