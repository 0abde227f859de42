// Finding the instrument on the GPIB bus and confirming it by its firmware.
#include "InstrumentLink.h"

#include "AdapterReplies.h"
#include "GpibAddress.h"
#include "TryParseInteger.h"

namespace {

QByteArray addressCommand(qint32 address) {
    return "++addr " + QByteArray::number(address) + "\r\n";
}
} // namespace

void InstrumentLink::btnSearchGPIBClick() {
    if (m_vars.linkState != LinkState::AdapterReady)
        return;
    m_framer.clear();
    send(QByteArrayLiteral("++fndl\r\n"));
    m_searchPending = true;
    m_listPending = false;
    m_events->searchStarted();
    armTimeOut();
    m_controls->setButtonEnabled(LinkButton::Is2955, false);
}

void InstrumentLink::addressReply(const QByteArray& reply) {
    const adapter::SearchAnswer answer = adapter::searchAnswer(reply);
    if (answer == adapter::SearchAnswer::TransmitFailed) {
        m_vars.deviceReady = false;
        // Stock firmware says so when nobody at all answers its search.
        if (m_listPending)
            noListenersFound();
        return;
    }
    if (m_listPending) {
        listReply(reply);
        return;
    }
    if (m_searchPending && answer == adapter::SearchAnswer::MissingParameter) {
        // The same search with the firmware's own words; it also leaves the
        // adapter's read time-out short until it is set again.
        m_readTimeoutLost = true;
        m_addressingLost = true;
        m_listPending = true;
        send(QByteArrayLiteral("++fndl all\r\n"));
        m_events->listingListeners();
        return;
    }
    if (m_searchPending && answer == adapter::SearchAnswer::Unrecognized) {
        m_searchPending = false;
        m_timeOut.stop();
        m_events->searchUnavailable();
        // The identification goes to the address typed into the box.
        m_controls->setButtonEnabled(LinkButton::Is2955, shownAddress().has_value());
        return;
    }
    const std::optional<qint32> value = TryParseInteger(reply);
    if (!value)
        return;
    m_vars.gpibAddress = *value;
    if (gpib::isPrimaryAddress(*value))
        acceptAddress(*value);
}

void InstrumentLink::listReply(const QByteArray& reply) {
    // Lines that are no list of addresses (a late answer of something else)
    // are not the list.
    const std::optional<QList<qint32>> addresses = adapter::listenerList(reply);
    if (!addresses)
        return;
    if (addresses->isEmpty())
        noListenersFound();
    else
        listenersFound(*addresses);
}

void InstrumentLink::noListenersFound() {
    m_listPending = false;
    m_searchPending = false;
    timeOutWith(LinkFailure::Kind::NoGpibDevice,
                QStringLiteral("Could not find GPIB devices\r\nPlease, check it and try again."));
}

void InstrumentLink::listenersFound(const QList<qint32>& addresses) {
    m_listPending = false;
    m_events->listenersFound(addresses);
    m_vars.gpibAddress = addresses.first();
    acceptAddress(addresses.first());
}

void InstrumentLink::acceptAddress(qint32 value) {
    const QByteArray address = QByteArray::number(value);
    m_searchPending = false;
    send(addressCommand(value));
    m_addressedDevice = value;
    m_addressingLost = false;
    m_events->deviceAddressed(value);
    WaitPumping(kCommandSpacing);
    m_timeOut.stop();
    m_vars.deviceReady = true;
    m_controls->setDevicesText(QString::fromLatin1(address));
    m_controls->setButtonEnabled(LinkButton::Is2955, true);
    m_vars.timeoutTicks = 0;
}

std::optional<qint32> InstrumentLink::shownAddress() const {
    // A blank typed after the number is a slip, not another address.
    const std::optional<qint32> value =
        TryParseInteger(m_controls->devicesText().trimmed().toLatin1());
    if (value && gpib::isPrimaryAddress(*value))
        return value;
    return std::nullopt;
}

void InstrumentLink::cbDevicesChange() {
    // While a search is under way its answer is awaited: an identification
    // now would take that answer for the firmware version.
    if (m_vars.linkState == LinkState::AdapterReady) {
        m_controls->setButtonEnabled(LinkButton::Is2955, shownAddress().has_value() &&
                                                             !m_searchPending && !m_listPending);
        return;
    }
    if (m_vars.linkState == LinkState::InstrumentReady)
        boxNamesTheInstrument();
}

bool InstrumentLink::boxNamesTheInstrument() {
    if (shownAddress() == m_identifiedAddress)
        return true;
    // The instrument identified is not the one the box names any more: the
    // read may not go to either before the named one is identified.
    m_vars.linkState = LinkState::AdapterReady;
    m_timeOut.stop();
    m_controls->setButtonEnabled(LinkButton::Read, false);
    m_controls->setFirmwareColour(FirmwareColour::Inactive);
    m_controls->setFirmwareCaption(QStringLiteral("Firmware Version"));
    m_controls->setButtonEnabled(LinkButton::Is2955, shownAddress().has_value());
    return false;
}

void InstrumentLink::btnIs2955Click() {
    HandlerScope scope(*this);
    if (m_vars.linkState != LinkState::AdapterReady)
        return;
    // Set before the first command, so replies during the pauses below are
    // taken as version replies.
    m_vars.linkState = LinkState::Identifying;
    m_framer.clear();
    addressTypedDevice();
    m_identifyingAddress = shownAddress();
    m_events->identificationStarted();
    send(QByteArrayLiteral("++read\r\n"));
    WaitPumping(kIdentifySpacing);
    send(QByteArrayLiteral("VN\r\n"));
    WaitPumping(kIdentifySpacing);
    send(QByteArrayLiteral("++read\r\n"));
    WaitPumping(kIdentifySpacing);
    armTimeOut();
}

void InstrumentLink::addressTypedDevice() {
    // The device in GPIB Devices, found or typed, is the one asked; the
    // adapter is told again only when it does not address it already.
    const std::optional<qint32> shown = shownAddress();
    if (shown && (*shown != m_addressedDevice || m_addressingLost)) {
        m_vars.gpibAddress = *shown;
        m_vars.deviceReady = true;
        send(addressCommand(*shown));
        m_addressedDevice = *shown;
        m_addressingLost = false;
        m_events->deviceAddressed(*shown);
        WaitPumping(kCommandSpacing);
    }
    if (m_readTimeoutLost)
        setAdapterReadTimeout();
}

void InstrumentLink::versionReply(const QByteArray& reply) {
    const std::optional<qint32> value = TryParseInteger(reply);
    if (value)
        m_vars.firmwareVersion = *value;
    m_events->versionReplied(reply);
    // Only this block's own number identifies the instrument: a positive
    // version left from an earlier identification must not vouch for a reply
    // that is not a number.
    if (!value || m_vars.firmwareVersion <= 0)
        return;
    m_vars.deviceReady = true;
    m_controls->setFirmwareCaption(QStringLiteral("Firmware Version: ") +
                                   QString::fromLatin1(reply));
    m_controls->setFirmwareColour(FirmwareColour::Green);
    m_controls->setButtonEnabled(LinkButton::Read, true);
    m_vars.linkState = LinkState::InstrumentReady;
    m_identifiedAddress = m_identifyingAddress;
    m_events->firmwareAccepted(reply);
    // The box was changed while the instrument answered.
    boxNamesTheInstrument();
}
