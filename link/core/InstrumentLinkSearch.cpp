// Finding the instrument on the GPIB bus and confirming it by its firmware.
#include "InstrumentLink.h"

#include "TryParseInteger.h"

#include <QStringList>

namespace {
// GPIB primary addresses a device can have.
constexpr qint32 kFirstGpibAddress = 1;
constexpr qint32 kLastGpibAddress = 30;
// Longer than "1,2,...,30" with a secondary address on each.
constexpr qsizetype kMaxListReply = 256;

bool isGpibAddress(qint32 value) {
    return value >= kFirstGpibAddress && value <= kLastGpibAddress;
}

// Stock firmware from 0.52.17 on wants an argument to "++fndl"; earlier
// firmware has no search at all.
const QByteArray kMissingParameter = QByteArrayLiteral("Missing parameter");
const QByteArray kUnrecognizedCommand = QByteArrayLiteral("Unrecognized command");

// "6", "6,12" or "6:96,12": the primary addresses of the listeners found,
// each once, in the order given. Nothing for an empty line or one that is not
// such a list.
QList<qint32> listenerAddresses(const QByteArray& line) {
    QList<qint32> addresses;
    if (line.trimmed().isEmpty())
        return addresses;
    for (const QByteArray& item : line.split(',')) {
        const std::optional<qint32> primary = TryParseInteger(item.split(':').first().trimmed());
        if (!primary || !isGpibAddress(*primary))
            return {};
        if (!addresses.contains(*primary))
            addresses.append(*primary);
    }
    return addresses;
}

QByteArray addressCommand(qint32 address) {
    return "++addr " + QByteArray::number(address) + "\r\n";
}
} // namespace

void InstrumentLink::btnSearchGPIBClick() {
    if (m_vars.linkState != AdapterReady)
        return;
    send(QByteArrayLiteral("++fndl\r\n"));
    m_searchPending = true;
    m_listPending = false;
    m_view.appendLog(QStringLiteral("Searching GPIB devices..."));
    m_vars.timeoutTicks = 0;
    m_timeOut.start();
    m_view.setButtonEnabled(LinkButton::Is2955, false);
}

void InstrumentLink::addressReply(const QByteArray& block, const QByteArray& blockText) {
    if (blockText.contains("Transmit failed")) {
        m_vars.deviceReady = false;
        // Stock firmware says so when nobody at all answers its search.
        if (m_listPending)
            noListenersFound();
        return;
    }
    if (m_listPending) {
        listReply(block);
        return;
    }
    if (m_searchPending && blockText.contains(kMissingParameter)) {
        // The same search with the firmware's own words; it also leaves the
        // adapter's read time-out short until it is set again.
        m_readTimeoutLost = true;
        m_addressingLost = true;
        m_listPending = true;
        m_listReply.clear();
        send(QByteArrayLiteral("++fndl all\r\n"));
        m_view.appendLog(QStringLiteral("Listing GPIB listeners..."));
        return;
    }
    if (m_searchPending && blockText.contains(kUnrecognizedCommand)) {
        m_searchPending = false;
        m_timeOut.stop();
        m_view.appendLog(QStringLiteral(
            "This adapter cannot search the GPIB bus. Type the instrument's GPIB address "
            "(1 to 30) into GPIB Devices and click Marconi 2955 ?"));
        m_view.setButtonEnabled(LinkButton::Is2955, true);
        return;
    }
    const std::optional<qint32> value = TryParseInteger(blockText);
    if (!value)
        return;
    m_vars.gpibAddress = *value;
    if (isGpibAddress(*value))
        acceptAddress(*value);
}

void InstrumentLink::listReply(const QByteArray& block) {
    // The list comes as one line, which a poll may cut in two; other lines
    // before it are not the list.
    m_listReply += block;
    for (;;) {
        const qsizetype lineEnd = m_listReply.indexOf('\n');
        if (lineEnd < 0)
            break;
        const QByteArray line = m_listReply.left(lineEnd).replace('\r', QByteArray());
        m_listReply.remove(0, lineEnd + 1);
        const QList<qint32> addresses = listenerAddresses(line);
        if (!addresses.isEmpty()) {
            listenersFound(addresses);
            return;
        }
        if (line.trimmed().isEmpty()) {
            noListenersFound();
            return;
        }
    }
    if (m_listReply.size() > kMaxListReply)
        m_listReply.clear();
}

void InstrumentLink::noListenersFound() {
    m_listPending = false;
    m_listReply.clear();
    m_searchPending = false;
    timeOutWith(QStringLiteral("Could not find GPIB devices\r\nPlease, check it and try again."));
}

void InstrumentLink::listenersFound(const QList<qint32>& addresses) {
    m_listPending = false;
    m_listReply.clear();
    if (addresses.size() > 1) {
        QStringList texts;
        for (qint32 address : addresses)
            texts.append(QString::number(address));
        m_view.setDevicesList(texts);
    }
    m_vars.gpibAddress = addresses.first();
    acceptAddress(addresses.first());
}

void InstrumentLink::acceptAddress(qint32 value) {
    const QByteArray address = QByteArray::number(value);
    m_searchPending = false;
    send(addressCommand(value));
    m_addressedDevice = value;
    m_addressingLost = false;
    m_view.appendLog(QStringLiteral("Set addr. GPIB to ") + QString::fromLatin1(address));
    WaitPumping(kCommandSpacing);
    m_timeOut.stop();
    m_vars.deviceReady = true;
    m_view.setDevicesText(QString::fromLatin1(address));
    m_view.setButtonEnabled(LinkButton::Is2955, true);
    m_vars.timeoutTicks = 0;
}

void InstrumentLink::cbDevicesChange() {
    if (m_vars.linkState != AdapterReady)
        return;
    const std::optional<qint32> typed = TryParseInteger(m_view.devicesText().toLatin1());
    if (typed && isGpibAddress(*typed))
        m_view.setButtonEnabled(LinkButton::Is2955, true);
}

void InstrumentLink::btnIs2955Click() {
    HandlerScope scope(*this);
    if (m_vars.linkState != AdapterReady)
        return;
    // Set before the first command, so replies during the pauses below are
    // taken as version replies.
    m_vars.linkState = Identifying;
    addressTypedDevice();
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

void InstrumentLink::addressTypedDevice() {
    // The device in GPIB Devices, found or typed, is the one asked; the
    // adapter is told again only when it does not address it already.
    const std::optional<qint32> shown = TryParseInteger(m_view.devicesText().toLatin1());
    if (shown && isGpibAddress(*shown) && (*shown != m_addressedDevice || m_addressingLost)) {
        m_vars.gpibAddress = *shown;
        m_vars.deviceReady = true;
        send(addressCommand(*shown));
        m_addressedDevice = *shown;
        m_addressingLost = false;
        m_view.appendLog(QStringLiteral("Set addr. GPIB to ") + QString::number(*shown));
        WaitPumping(kCommandSpacing);
    }
    if (m_readTimeoutLost)
        setAdapterReadTimeout();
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
