#pragma once

#include "LinkControls.h"

#include <QString>

namespace console {

// The window's controls as the console has them: nothing to show, but the
// port box holds --port and GPIB Devices holds --address, or "None" until a
// search fills it.
class ConsoleView : public LinkControls {
public:
    ConsoleView(PortChoice port, QString devicesText, bool quickRead)
        : m_port(std::move(port))
        , m_devicesText(std::move(devicesText))
        , m_quickRead(quickRead) {}

    PortChoice portChoice() const override { return m_port; }
    void setOpenCaption(const QString&) override {}
    void setButtonEnabled(LinkButton, bool) override {}
    void setFirmwareCaption(const QString&) override {}
    void setFirmwareColour(FirmwareColour) override {}
    QString devicesText() const override { return m_devicesText; }
    void setDevicesText(const QString& text) override { m_devicesText = text; }
    void setProgress(int) override {}
    bool quickReadChosen() const override { return m_quickRead; }

private:
    PortChoice m_port;
    QString m_devicesText;
    bool m_quickRead;
};

} // namespace console
