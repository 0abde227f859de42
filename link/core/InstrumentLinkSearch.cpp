// Finding the instrument on the GPIB bus and confirming it by its firmware.
#include "InstrumentLink.h"

#include "TryParseInteger.h"

namespace {
// GPIB primary addresses a device can have.
constexpr qint32 kFirstGpibAddress = 1;
constexpr qint32 kLastGpibAddress = 30;
} // namespace

void InstrumentLink::btnSearchGPIBClick() {
    if (m_vars.linkState != AdapterReady)
        return;
    send(QByteArrayLiteral("++fndl\r\n"));
    m_view.appendLog(QStringLiteral("Searching GPIB devices..."));
    m_vars.timeoutTicks = 0;
    m_timeOut.start();
    m_view.setButtonEnabled(LinkButton::Is2955, false);
}

void InstrumentLink::addressReply(const QByteArray& blockText) {
    if (blockText.contains("Transmit failed")) {
        m_vars.deviceReady = false;
        return;
    }
    const std::optional<qint32> value = TryParseInteger(blockText);
    if (!value)
        return;
    m_vars.gpibAddress = *value;
    if (*value < kFirstGpibAddress || *value > kLastGpibAddress)
        return;
    const QByteArray address = QByteArray::number(*value);
    send("++addr " + address + "\r\n");
    m_view.appendLog(QStringLiteral("Set addr. GPIB to ") + QString::fromLatin1(address));
    WaitPumping(kCommandSpacing);
    m_timeOut.stop();
    m_vars.deviceReady = true;
    m_view.setDevicesText(QString::fromLatin1(address));
    m_view.setButtonEnabled(LinkButton::Is2955, true);
    m_vars.timeoutTicks = 0;
}

void InstrumentLink::btnIs2955Click() {
    HandlerScope scope(*this);
    if (m_vars.linkState != AdapterReady)
        return;
    // Set before the first command, so replies during the pauses below are
    // taken as version replies.
    m_vars.linkState = Identifying;
    m_view.appendLog(QStringLiteral("Ver.Firm.?"));
    send(QByteArrayLiteral("++read\r\n"));
    WaitPumping(kIdentifySpacing);
    send(QByteArrayLiteral("VN\r\n"));
    WaitPumping(kIdentifySpacing);
    send(QByteArrayLiteral("++read\r\n"));
    WaitPumping(kIdentifySpacing);
    m_vars.timeoutTicks = 0;
    m_timeOut.start();
}

void InstrumentLink::versionReply(const QByteArray& blockText) {
    const std::optional<qint32> value = TryParseInteger(blockText);
    if (value)
        m_vars.firmwareVersion = *value;
    m_view.appendLog(QStringLiteral("Firmware ver.: ") + QString::fromLatin1(blockText));
    // Only this block's own number identifies the instrument: a positive
    // version left from an earlier identification must not vouch for a reply
    // that is not a number.
    if (!value || m_vars.firmwareVersion <= 0)
        return;
    m_vars.deviceReady = true;
    m_view.setFirmwareCaption(QStringLiteral("Firmware Version: ") +
                              QString::fromLatin1(blockText));
    m_view.setFirmwareColour(FirmwareColour::Green);
    m_view.setButtonEnabled(LinkButton::Read, true);
    m_vars.linkState = InstrumentReady;
}
