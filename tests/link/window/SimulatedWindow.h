#pragma once

#include "Ar488Simulator.h"
#include "LinkSession.h"
#include "ModalBoxWatcher.h"
#include "PortName.h"
#include "SimPlatform.h"
#include "SimScheduler.h"
#include "SimulatedChannel.h"
#include "WindowTestSupport.h"

#include <QPushButton>

namespace guitest {

// The real window over a session on simulated time, with the simulated
// adapter behind the line: the link's pauses, ticks and polls take no real
// time, so a test can let the window sit for seconds in milliseconds.
class SimulatedWindow {
public:
    // `onBox` answers the window's message boxes (by default OK).
    explicit SimulatedWindow(const sim::SimConfig& config, ModalBoxWatcher::Reaction onBox = {})
        : adapter(config)
        , boxes(std::move(onBox)) {
        window.setPortText(kDevice);
    }

    void click(const char* name) { control<QPushButton>(window, name)->click(); }
    bool enabled(const char* name) const { return control<QPushButton>(window, name)->isEnabled(); }
    LinkState state() const { return window.link().variables().linkState; }
    // Runs the simulated event loop until `done` or `limitMs` have passed.
    bool runUntil(const std::function<bool()>& done, qint64 limitMs) {
        return scheduler.runUntil(done, limitMs);
    }

    static inline const QString kDevice = QStringLiteral("/dev/ttySIM0");

    SimScheduler scheduler;
    sim::Ar488Simulator adapter;
    SimulatedChannel channel{scheduler, adapter, kDevice};
    SimPlatform platform{scheduler, channel};
    LinkSession session{platform, ports::initialPortName()};
    ModalBoxWatcher boxes;
    FakePorts ports;
    TMain window{session, ports.enumerator()};
};

} // namespace guitest
