#pragma once

#include "ConsoleCommandLine.h"
#include "ConsoleText.h"
#include "ExitCode.h"
#include "ReadSequencer.h"

#include <functional>

namespace console {

// Runs a session with the instrument until it ends and returns its exit
// status: on the program's event loop, or on simulated time in tests.
using SessionRunner = std::function<ExitCode(const ReadOptions& options, ImageHandler onImage)>;

// read: the output files are checked before anything is read, written only
// once the image is whole (and, with --verify, every address agreed).
ExitCode runRead(ConsoleText& text, const ConsoleRequest& request, const SessionRunner& runSession);
// probe: what the program makes of the bench, nothing read from the EEPROM
// beyond a few timed asks, nothing written.
ExitCode runProbe(const ConsoleRequest& request, const SessionRunner& runSession);
// verify: the saved image is read first; the instrument's is compared with it.
ExitCode runVerify(ConsoleText& text, const ConsoleRequest& request,
                   const SessionRunner& runSession);

} // namespace console
