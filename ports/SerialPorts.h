#pragma once

#include "PortEntry.h"

#include <QList>
#include <QString>

namespace ports {

// Empties `list`, then appends one entry per serial port present, in the order
// the system gives them, with the USB ids and serial number where the system
// reports them. Reports nothing: with no ports the list stays empty. On
// Windows only COM ports are listed.
void EnumerateSerialPorts(QList<PortEntry>& list);

// The text shown for a port: the manufacturer and product the system reports,
// then the port name in parentheses, e.g. "Arduino Mega 2560 (ttyACM0)"; the
// bare port name when nothing describes the device. Parenthesised parts of the
// description are dropped, so that the only parentheses are the ones around
// the port name and the text maps back to the port (see PortName.h).
QString portDisplayText(const QString& manufacturer, const QString& description,
                        const QString& portName);

// Whether a Windows port name is a COM port ("com7" too); printer ports and
// other members of the ports class are not.
bool isComPortName(const QString& portName);

} // namespace ports
