// Finding the instrument on the GPIB bus and confirming it by its firmware.
#include "InstrumentLink.h"

#include "GpibAddress.h"
#include "TryParseInteger.h"

namespace {

QByteArray addressCommand(qint32 device) {
    return "++addr " + QByteArray::number(device) + "\r\n";
}
} // namespace

void InstrumentLink::btnSearchGPIBClick() {
    if (m_vars.linkState != LinkState::AdapterReady)
        return;
    if (!m_dialect.canSearch()) {
        // The identification goes to the device typed into the box.
        m_events->searchUnavailable();
        m_controls->setButtonEnabled(LinkButton::Is2955, boxDevice().has_value());
        return;
    }
    m_line.forget();
    send(m_dialect.searchCommand());
    m_search = Search::Asked;
    m_events->searchStarted();
    armTimeOut();
    m_controls->setButtonEnabled(LinkButton::Is2955, false);
}

void InstrumentLink::addressReply(const QByteArray& reply) {
    const AdapterDialect::SearchStep step = m_dialect.searchStep(reply);
    if (step == AdapterDialect::SearchStep::NoDevice) {
        m_vars.deviceReady = false;
        // Stock firmware says so when nobody at all answers its search.
        if (m_search == Search::Listing)
            noListenersFound();
        return;
    }
    if (m_search == Search::Listing) {
        listReply(reply);
        return;
    }
    if (m_search == Search::Asked && step == AdapterDialect::SearchStep::ListListeners) {
        // The same search in the firmware's own words.
        m_dialect = m_dialect.shownBy(step);
        if (m_dialect.searchLosesReadTimeout())
            m_adapter.readTimeoutSet = false;
        if (m_dialect.listingLosesAddressing())
            m_adapter.device.reset();
        m_search = Search::Listing;
        send(m_dialect.listListenersCommand());
        m_events->listingListeners();
        return;
    }
    if (m_search == Search::Asked && step == AdapterDialect::SearchStep::CannotSearch) {
        m_dialect = m_dialect.shownBy(step);
        m_search = Search::None;
        m_timeOut.stop();
        m_events->searchUnavailable();
        // The identification goes to the device typed into the box.
        m_controls->setButtonEnabled(LinkButton::Is2955, boxDevice().has_value());
        return;
    }
    const std::optional<qint32> value = TryParseInteger(reply);
    if (!value)
        return;
    m_vars.gpibAddress = *value;
    if (gpib::isPrimaryAddress(*value))
        acceptDevice(*value);
}

void InstrumentLink::listReply(const QByteArray& reply) {
    // Lines that are no list of devices (a late answer of something else)
    // are not the list.
    const std::optional<QList<qint32>> devices = m_dialect.listenerList(reply);
    if (!devices)
        return;
    if (devices->isEmpty())
        noListenersFound();
    else
        listenersFound(*devices);
}

void InstrumentLink::noListenersFound() {
    m_search = Search::None;
    timeOutWith(LinkFailure::Kind::NoGpibDevice,
                QStringLiteral("Could not find GPIB devices\r\nPlease, check it and try again."));
}

void InstrumentLink::listenersFound(const QList<qint32>& devices) {
    m_events->listenersFound(devices);
    m_vars.gpibAddress = devices.first();
    acceptDevice(devices.first());
}

void InstrumentLink::acceptDevice(qint32 device) {
    m_search = Search::None;
    send(addressCommand(device));
    m_adapter.device = device;
    m_events->deviceAddressed(device);
    WaitPumping(kCommandSpacing);
    m_timeOut.stop();
    m_vars.deviceReady = true;
    m_controls->setDevicesText(QString::number(device));
    m_controls->setButtonEnabled(LinkButton::Is2955, true);
    m_vars.timeoutTicks = 0;
}

std::optional<qint32> InstrumentLink::boxDevice() const {
    // A blank typed after the number is a slip, not another device.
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
        m_controls->setButtonEnabled(LinkButton::Is2955,
                                     boxDevice().has_value() && m_search == Search::None);
        return;
    }
    if (m_vars.linkState == LinkState::InstrumentReady)
        boxNamesTheInstrument();
}

bool InstrumentLink::boxNamesTheInstrument() {
    if (boxDevice() == m_deviceIdentified)
        return true;
    // The instrument identified is not the one the box names any more: the
    // read may not go to either before the named one is identified.
    m_vars.linkState = LinkState::AdapterReady;
    m_timeOut.stop();
    m_controls->setButtonEnabled(LinkButton::Read, false);
    m_controls->setFirmwareColour(FirmwareColour::Inactive);
    m_controls->setFirmwareCaption(QStringLiteral("Firmware Version"));
    m_controls->setButtonEnabled(LinkButton::Is2955, boxDevice().has_value());
    return false;
}

void InstrumentLink::btnIs2955Click() {
    HandlerScope scope(*this);
    if (m_vars.linkState != LinkState::AdapterReady)
        return;
    // Set before the first command, so replies during the pauses below are
    // taken as version replies.
    m_vars.linkState = LinkState::Identifying;
    m_line.forget();
    addressBoxDevice();
    m_deviceAsked = boxDevice();
    m_events->identificationStarted();
    send(m_dialect.identificationFetch());
    WaitPumping(kIdentifySpacing);
    send(QByteArrayLiteral("VN\r\n"));
    WaitPumping(kIdentifySpacing);
    send(m_dialect.identificationFetch());
    WaitPumping(kIdentifySpacing);
    armTimeOut();
}

void InstrumentLink::addressBoxDevice() {
    // The device in GPIB Devices, found or typed, is the one asked; the
    // adapter is told again only when it may talk to another.
    const std::optional<qint32> device = boxDevice();
    if (device && device != m_adapter.device) {
        m_vars.gpibAddress = *device;
        m_vars.deviceReady = true;
        send(addressCommand(*device));
        m_adapter.device = device;
        m_events->deviceAddressed(*device);
        WaitPumping(kCommandSpacing);
    }
    if (!m_adapter.readTimeoutSet)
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
    m_deviceIdentified = m_deviceAsked;
    m_events->firmwareAccepted(reply);
    // The box was changed while the instrument answered.
    boxNamesTheInstrument();
}
