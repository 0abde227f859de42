#pragma once

namespace console {

// The program started with a command: runs it on a QCoreApplication, which
// needs no display, and returns the exit status.
int runConsole(int argc, char* argv[]);

} // namespace console
