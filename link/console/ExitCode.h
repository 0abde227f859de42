#pragma once

#include <QString>

namespace console {

// How a command ends, as its exit status tells a script. The numbers are part
// of the command line's interface, listed in --help and the README: never
// renumber them.
enum class ExitCode : int {
    Success = 0,
    // verify and compare: the two images differ.
    ImagesDiffer = 1,
    Usage = 2,
    // "Could not connect to serial port."
    PortNotOpened = 3,
    // "Could not connect with AR488."
    NoAdapter = 4,
    // "Could not find GPIB devices", or an adapter that cannot search.
    NoGpibDevice = 5,
    // "Could not find 2955 device"
    NotA2955 = 6,
    // The instrument could not be read to the end.
    ReadFailed = 7,
    // --verify: an address never gave the same value twice, or the replies do
    // not keep to the addresses asked.
    ReadsDisagree = 8,
    // "File already exists. Cannot overwrite."
    FileExists = 9,
    // Any other save error.
    SaveFailed = 10,
    // A file that is not an image, or cannot be read.
    NotAnImage = 11,
    // Ctrl+C: 128 + SIGINT, as a shell reports a program the signal ended.
    Interrupted = 130,
};

// A command that cannot go on: its exit status, and what to tell the user.
struct CommandFailure {
    ExitCode code;
    QString message;
};

} // namespace console
