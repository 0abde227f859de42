#pragma once

#include "LinkControls.h"

#include <QString>

namespace console {

// The window's controls as the console has them: nothing to show, but the
// port box holds --port and GPIB Devices holds --address, or "None" until a
// search fills it.
class ConsoleView : public LinkControls {
public:
    ConsoleView(PortChoice port, QString devicesText, ReadChoice readChoice)
        : m_port(std::move(port))
        , m_devicesText(std::move(devicesText))
        , m_readChoice(readChoice) {}

    PortChoice portChoice() const override { return m_port; }
    void setOpenCaption(const QString&) override {}
    void setButtonEnabled(LinkButton, bool) override {}
    void setFirmwareCaption(const QString&) override {}
    void setFirmwareColour(FirmwareColour) override {}
    QString devicesText() const override { return m_devicesText; }
    void setDevicesText(const QString& text) override { m_devicesText = text; }
    void setProgress(int) override {}
    ReadChoice readChoice() const override { return m_readChoice; }

private:
    PortChoice m_port;
    QString m_devicesText;
    ReadChoice m_readChoice;
};

} // namespace console
