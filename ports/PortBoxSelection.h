#pragma once

#include <QStringList>

namespace ports {

// What a fill of the port box selects, given its new entries. The window
// replaces the entries, then applies this.
struct PortBoxSelection {
    // -1: select nothing; the box keeps the text it showed.
    int selectedIndex = -1;
    // True: enable Open. False: Open keeps its state.
    bool enableOpen = false;
};

// Prefers the first entry containing "Arduino" (exact case) and enables Open
// for it; otherwise selects the last entry. No entries: nothing changes.
PortBoxSelection choosePortBoxSelection(const QStringList& displayTexts);

} // namespace ports
