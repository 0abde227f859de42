#pragma once

#include <QString>
#include <QStringList>

// What the window shows of the link besides its controls: the log pane, the
// modal boxes and the addresses offered in GPIB Devices.
class WindowSurface {
public:
    virtual ~WindowSurface() = default;
    // Adds one entry at the end of the log; line breaks inside it start new lines.
    virtual void appendLog(const QString& entry) = 0;
    virtual void clearLog() = 0;
    // Modal; events go on being handled while they are shown.
    virtual void errorBox(const QString& text) = 0;
    virtual void informationMessage(const QString& text) = 0;
    // The addresses a search found, offered in the GPIB Devices box.
    virtual void setDevicesList(const QStringList& addresses) = 0;
};
