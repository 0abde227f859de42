/*
 * Plays the person at the window for a link session that talks to a simulated adapter, with the
 * scheduler supplying the time. Each step clicks a button, then runs the scheduler until the
 * session shows the expected state or a limit passes. The usual order is open, search, identify,
 * read, because a click on a button the view has not enabled does nothing.
 */
#include "LinkRig.h"

#include "PortName.h"

namespace {
// Generous bounds for the session steps; a step that needs longer has failed.
constexpr qint64 kHandshakeLimitMs = 10'000;
// Also bounds identify(), so a change here affects both steps.
constexpr qint64 kSearchLimitMs = 10'000;
// A full read is 2048 passes of a little over 250 ms.
constexpr qint64 kReadLimitMs = 2048LL * 3000;
// A person takes this long at least between reading the window and clicking.
constexpr qint64 kPersonsPaceMs = 300;
} // namespace

// Members are initialised in the order the class declares them, not in this list's order:
// scheduler and adapter must precede channel, and session must precede driver, timeOut and link.
LinkRig::LinkRig(const sim::SimConfig& adapterConfig, quint32 startTick, const QString& device)
    : scheduler(startTick)
    , adapter(adapterConfig)
    , channel(scheduler, adapter, device)
    , platform(scheduler, channel)
    , session(platform, ports::initialPortName())
    , view(scheduler)
    , driver(session.driver())
    , timeOut(session.timeOut())
    , link(session.link()) {
    session.attachView(view, view.events());
    view.setPortText(portText());
}

QString LinkRig::portText() {
    return QStringLiteral("Arduino Mega 2560 (ttyACM0)");
}

QString LinkRig::devicePath() {
    return ports::portNameFromText(portText()).value_or(ports::initialPortName());
}

// A refused click is dropped without a word; the caller notices only through the state it waits
// for.
void LinkRig::click(LinkButton button) {
    if (!view.isEnabled(button) || view.modalOpen())
        return;
    switch (button) {
    case LinkButton::Open:
        link.btnOpenClick();
        break;
    case LinkButton::SearchGpib:
        link.btnSearchGPIBClick();
        break;
    case LinkButton::Is2955:
        link.btnIs2955Click();
        break;
    case LinkButton::Read:
        link.btnReadClick();
        break;
    case LinkButton::SaveBin:
    case LinkButton::SaveHex:
    case LinkButton::SaveCsv:
        break;
    }
}

void LinkRig::typeDevices(const QString& text) {
    if (view.modalOpen())
        return;
    view.setDevicesText(text);
    link.cbDevicesChange();
}

// Whether the button is enabled is decided when the click falls due, not when it is scheduled.
void LinkRig::clickAt(qint64 time, LinkButton button) {
    scheduler.at(time, [this, button] { click(button); });
}

bool LinkRig::openToAdapterReady() {
    click(LinkButton::Open);
    return scheduler.runUntil(
        [this] { return link.variables().linkState == LinkState::AdapterReady; },
        kHandshakeLimitMs);
}

// Success is judged by the Is2955 button alone, so a search that never enables it uses up the
// whole limit; searchUntilOver() returns once the time-out stops.
bool LinkRig::searchUntilAddressed() {
    scheduler.runFor(kPersonsPaceMs);
    click(LinkButton::SearchGpib);
    return scheduler.runUntil([this] { return view.isEnabled(LinkButton::Is2955); },
                              kSearchLimitMs);
}

bool LinkRig::searchUntilOver() {
    scheduler.runFor(kPersonsPaceMs);
    click(LinkButton::SearchGpib);
    // Every end of a search stops the time-out it armed.
    scheduler.runUntil([this] { return !timeOut.isActive(); }, kSearchLimitMs);
    return view.isEnabled(LinkButton::Is2955);
}

bool LinkRig::identify() {
    scheduler.runFor(kPersonsPaceMs);
    click(LinkButton::Is2955);
    return scheduler.runUntil(
        [this] { return link.variables().linkState == LinkState::InstrumentReady; },
        kSearchLimitMs);
}

// Waits for Idle, which tells that the reading is over but does not check the bytes. The limit
// allows 3000 ms a pass, 6,144,000 ms in all.
bool LinkRig::readWholeEeprom() {
    scheduler.runFor(kPersonsPaceMs);
    click(LinkButton::Read);
    return scheduler.runUntil([this] { return link.variables().linkState == LinkState::Idle; },
                              kReadLimitMs);
}
