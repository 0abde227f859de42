#pragma once

#include "ReadRow.h"

namespace bench {

// The same read through the link on simulated time (LinkRig): how long the
// whole read takes to compute, and whether every byte came out right.
ReadRow simulatedReadRow();

} // namespace bench
