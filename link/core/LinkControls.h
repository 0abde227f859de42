#pragma once

#include <QString>

#include <optional>

// The buttons the link enables and disables.
enum class LinkButton { Open, SearchGpib, Is2955, Read, SaveBin, SaveHex, SaveCsv };

enum class FirmwareColour { Inactive, Green };

// Which read the user chose.
enum class ReadChoice {
    // The paced read, each pass's last value standing.
    Paced,
    // The paced read for a read that another will prove: only a whole value,
    // the one value of its pass, stands.
    PacedWholeValues,
    // One address after another as fast as the replies come, then verified.
    Quick,
};

// The port the user chose: the text in the port box, and the device it
// names, if it names one.
struct PortChoice {
    QString shownText;
    std::optional<QString> devicePath;
};

// The window's controls as the link sets and reads them. The link never
// touches widgets: the window, the console and the tests' recording view
// implement this.
class LinkControls {
public:
    virtual ~LinkControls() = default;
    virtual PortChoice portChoice() const = 0;
    virtual void setOpenCaption(const QString& caption) = 0;
    virtual void setButtonEnabled(LinkButton button, bool enabled) = 0;
    virtual void setFirmwareCaption(const QString& caption) = 0;
    virtual void setFirmwareColour(FirmwareColour colour) = 0;
    // The text now in the GPIB Devices box: an address found or typed there.
    virtual QString devicesText() const = 0;
    virtual void setDevicesText(const QString& text) = 0;
    virtual void setProgress(int percent) = 0;
    virtual ReadChoice readChoice() const = 0;
};
