#pragma once

#include "Runtime.h"

#include <QtGlobal>

// The paced wait between commands: handles every pending event while it
// waits, in order, and blocks in between until the next event or its end,
// so a pause keeps no processor busy. It dispatches at least once (only once
// for ms <= 0), and it never ends early: it lasts `ms` milliseconds or more
// on the runtime's monotonic clock, to that clock's precision. A handler that
// pauses inside the wait delays its end but never brings it forward.
void WaitPumping(Runtime& runtime, qint32 ms);
