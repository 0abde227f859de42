#pragma once

#include <QString>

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
    virtual void setDevicesText(const QString& text) = 0;
    virtual void setProgress(int percent) = 0;
    // Adds one entry at the end of the log; line breaks inside it start new lines.
    virtual void appendLog(const QString& entry) = 0;
    virtual void clearLog() = 0;
    // Modal; events go on being handled while they are shown.
    virtual void errorBox(const QString& text) = 0;
    virtual void informationMessage(const QString& text) = 0;
};
