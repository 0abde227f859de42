#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace ports {

// One listed serial port: what the port box shows, the system's name for it,
// and what tells the adapter behind it apart. Ports that are not on USB have
// no ids, and many devices report no serial number (empty).
struct PortEntry {
    QString displayText;
    QString portName;
    std::optional<quint16> vendorId{};
    std::optional<quint16> productId{};
    QString serialNumber{};
};

} // namespace ports
