/*
 * Hands a checked request to the function for its command and passes that function's exit code
 * back.
 */
#include "Commands.h"

#include "FileCommands.h"

namespace console {

ExitCode runCommand(ConsoleText& text, const ConsoleRequest& request,
                    const SessionRunner& onInstrument) {
    switch (request.command) {
    case Command::Read:
        return runRead(text, request, onInstrument);
    case Command::Verify:
        return runVerify(text, request, onInstrument);
    case Command::Probe:
        return runProbe(request, onInstrument);
    case Command::Compare:
        return runCompare(text, request);
    case Command::Convert:
        return runConvert(text, request);
    }
    // Reached only by a value that is none of the enumerators, since every case above returns.
    return ExitCode::Usage;
}

} // namespace console
