#pragma once

#include <QString>

namespace ports {

// One listed serial port: what the port box shows, and the system's name for it.
struct PortEntry {
    QString displayText;
    QString portName;
};

} // namespace ports
