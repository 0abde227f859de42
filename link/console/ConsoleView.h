#pragma once

#include "LinkEvents.h"
#include "LinkView.h"

#include <QString>

namespace console {

// The link's view on the console: it shows nothing itself, but turns the
// link's calls (log lines, boxes, the firmware caption) into LinkEvents. The
// port box holds --port; GPIB Devices holds --address, or "None" until a
// search fills it.
class ConsoleView : public LinkView {
public:
    ConsoleView(LinkEvents& listener, QString portText, QString devicesText)
        : m_listener(listener)
        , m_portText(std::move(portText))
        , m_devicesText(std::move(devicesText)) {}

    QString portText() const override { return m_portText; }
    void setOpenCaption(const QString&) override {}
    void setButtonEnabled(LinkButton, bool) override {}
    void setFirmwareCaption(const QString& caption) override;
    void setFirmwareColour(FirmwareColour) override {}
    QString devicesText() const override { return m_devicesText; }
    void setDevicesText(const QString& text) override { m_devicesText = text; }
    void setDevicesList(const QStringList& addresses) override;
    void setProgress(int) override {}
    void appendLog(const QString& entry) override;
    void clearLog() override {}
    void errorBox(const QString& text) override;
    // The end of a read: the sequencer sees it when the read returns.
    void informationMessage(const QString&) override {}

private:
    LinkEvents& m_listener;
    QString m_portText;
    QString m_devicesText;
};

} // namespace console
