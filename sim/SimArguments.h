#pragma once

#include "SimConfig.h"

#include <QString>

#include <optional>

namespace sim {

// What ar488-sim's command line asks for.
struct SimArguments {
    SimConfig config;
    QString logPath;
    QString linkPath;
};

// Reads ar488-sim's command line. Nothing when the program should end at
// once: after --help (exit code 0, help on standard output) or a refused
// argument (exit code 2, the reason on standard error).
std::optional<SimArguments> parseSimArguments(int argc, char** argv, int& exitCode);

// Writes "ar488-sim: `text`" to standard error.
void complain(const QString& text);

} // namespace sim
