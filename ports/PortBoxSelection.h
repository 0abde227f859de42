#pragma once

#include "PortEntry.h"

#include <QList>

namespace ports {

// What a fill of the port box selects, given its new entries. The window
// replaces the entries, then applies this.
struct PortBoxSelection {
    // -1: select nothing; the box keeps the text it showed.
    int selectedIndex = -1;
    // True: enable Open. False: Open keeps its state.
    bool enableOpen = false;
};

// The first entry whose text contains "Arduino" (exact case); failing that,
// the first naming a Prologix controller (in its text, any letter case, or by
// a serial number starting "PX"); failing that, the first on a USB-serial
// bridge that Arduino clones and GPIB adapters are built on (CH340/CH341,
// FTDI FT232R/FT232H/FT-X, Silicon Labs CP210x) or on an Arduino vendor id.
// Each of these enables Open. Otherwise the last entry, with Open left alone;
// no entries: nothing changes.
PortBoxSelection choosePortBoxSelection(const QList<PortEntry>& entries);

} // namespace ports
