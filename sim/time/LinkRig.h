#pragma once

#include "Ar488Simulator.h"
#include "LinkSession.h"
#include "RecordingView.h"
#include "SimPlatform.h"
#include "SimScheduler.h"
#include "SimulatedChannel.h"

// The whole link on simulated time: the session the program runs (the link
// logic, the real port driver and its poll, the time-out timer) on simulated
// time, a recording window and the simulated adapter with its instrument
// behind the serial line.
class LinkRig {
public:
    // The port opens only under `device`, by default the one the rig's port
    // text names.
    explicit LinkRig(const sim::SimConfig& adapterConfig = {}, quint32 startTick = 0,
                     const QString& device = devicePath());

    // A click as a person makes it: nothing happens while the button is
    // disabled or a modal box is open.
    void click(LinkButton button);
    void clickAt(qint64 time, LinkButton button);
    // The user types a text into the GPIB Devices box.
    void typeDevices(const QString& text);
    // What the refresh button does when it finds an adapter's port.
    void refreshFindsArduino() { view.setButtonEnabled(LinkButton::Open, true); }

    // The steps of a normal session; each returns whether it got there.
    bool openToAdapterReady();
    bool searchUntilAddressed();
    // Searches until the search is over, whether it found an address or not
    // (an adapter that cannot search says so); returns whether it found one.
    bool searchUntilOver();
    bool identify();
    bool readWholeEeprom();

    // The port text the rig's device answers to.
    static QString portText();
    static QString devicePath();

    SimScheduler scheduler;
    sim::Ar488Simulator adapter;
    SimulatedChannel channel;
    SimPlatform platform;
    LinkSession session;
    RecordingView view;
    CommPortDriver& driver;
    const IntervalTimer& timeOut;
    InstrumentLink& link;
};
