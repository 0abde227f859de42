#pragma once

#include <QString>
#include <QStringList>

// The buttons the link enables and disables.
enum class LinkButton { Open, SearchGpib, Is2955, Read, SaveBin, SaveHex, SaveCsv };

enum class FirmwareColour { Inactive, Green };

// The window as the link sees it. The link never touches widgets: the real
// window and the test fake both implement this.
class LinkView {
public:
    virtual ~LinkView() = default;
    // The text now in the port box: the selected entry or what the user typed.
    virtual QString portText() const = 0;
    virtual void setOpenCaption(const QString& caption) = 0;
    virtual void setButtonEnabled(LinkButton button, bool enabled) = 0;
    virtual void setFirmwareCaption(const QString& caption) = 0;
    virtual void setFirmwareColour(FirmwareColour colour) = 0;
    // The text now in the GPIB Devices box: an address found or typed there.
    virtual QString devicesText() const = 0;
    virtual void setDevicesText(const QString& text) = 0;
    // The addresses a search found, offered in the GPIB Devices box.
    virtual void setDevicesList(const QStringList& addresses) = 0;
    virtual void setProgress(int percent) = 0;
    // Adds one entry at the end of the log; line breaks inside it start new lines.
    virtual void appendLog(const QString& entry) = 0;
    virtual void clearLog() = 0;
    // Modal; events go on being handled while they are shown.
    virtual void errorBox(const QString& text) = 0;
    virtual void informationMessage(const QString& text) = 0;
};
