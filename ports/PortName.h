#pragma once

#include <QString>

#include <optional>

namespace ports {

// From the text shown in the port box to the device path to open.
//
// No value means the text names no port: the port name keeps its value, and
// the Open logs "Connected to " with nothing after it. With a value the Open
// logs "Connected to " followed by the text.

// Windows: when the text holds "COM" (exact case), "\\.\" followed by the
// characters from the first "COM" up to the first ")" when they are 4 or 5
// ("USB Serial Device (COM3)" -> "\\.\COM3"), else "\\.\" alone, which no
// port opens. No "COM": no value.
std::optional<QString> windowsPortName(const QString& text);

// Linux and other Unix systems, on the trimmed text: a path ("/dev/ttyUSB0")
// as it stands; a name in trailing parentheses under /dev
// ("Arduino Mega 2560 (ttyACM0)" -> "/dev/ttyACM0"); a bare name under /dev
// ("ttyUSB0" -> "/dev/ttyUSB0"). A name holding "/", blanks, parentheses or
// control characters, or "." or "..", is no port name: no value.
std::optional<QString> linuxPortName(const QString& text);

// The rule of the platform this program runs on.
std::optional<QString> portNameFromText(const QString& text);

// The port name before any text named a port: COM2, or its Linux counterpart.
QString initialPortName();

} // namespace ports
