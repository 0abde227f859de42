#pragma once

#include "ConsoleText.h"
#include "ExitCode.h"
#include "ReadSequencer.h"

namespace console {

// A session with the instrument on the program's event loop, until it ends;
// Ctrl+C interrupts it. Needs a QCoreApplication.
ExitCode runQtSession(ConsoleText& text, const QString& portText, const ReadOptions& options,
                      ImageHandler onImage);

} // namespace console
