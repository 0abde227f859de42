#pragma once

#include "ConsoleCommandLine.h"
#include "ConsoleText.h"
#include "ExitCode.h"

namespace console {

// compare FILE FILE: the addresses that differ, and a summary.
ExitCode runCompare(ConsoleText& text, const ConsoleRequest& request);
// convert FILE NEWFILE: NEWFILE created new, whole or not at all.
ExitCode runConvert(ConsoleText& text, const ConsoleRequest& request);

} // namespace console
