#pragma once

#include <QString>

namespace console {

// The program's --help: the window's option, the commands with an example
// each, and the exit codes.
QString helpText();

} // namespace console
