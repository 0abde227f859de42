#pragma once

#include "ConsoleCommandLine.h"
#include "ConsoleText.h"
#include "ExitCode.h"
#include "InstrumentCommands.h"

namespace console {

// Runs one command; `onInstrument` runs the session of read and verify.
ExitCode runCommand(ConsoleText& text, const ConsoleRequest& request,
                    const SessionRunner& onInstrument);

} // namespace console
