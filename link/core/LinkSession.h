#pragma once

#include "CommPortDriver.h"
#include "InstrumentLink.h"
#include "LinkPlatform.h"

#include <functional>
#include <memory>

// One session with the instrument: the link with its port driver, the
// driver's poll and the time-out timer, on a platform. Every link handler is
// entered through here, so that whoever drives the link (the window, the
// console) hears when each one has returned. The window or the console is
// handed the session and attaches itself as the link's view.
class LinkSession {
public:
    LinkSession(LinkPlatform& platform, const QString& initialPortName);
    ~LinkSession();
    LinkSession(const LinkSession&) = delete;
    LinkSession& operator=(const LinkSession&) = delete;

    // Must come before the first handler runs. A view that goes detaches
    // itself, after shutDown(): handlers entered without a view do nothing.
    void attachView(LinkControls& controls, LinkEvents& events);
    void detachView();
    // Runs after each handler has returned, the handlers that ran inside its
    // pauses included.
    void setAfterEachHandler(std::function<void()> afterEach) {
        m_afterEachHandler = std::move(afterEach);
    }

    // Runs a link handler: a click, a tick or a received block.
    template <typename Handler> void enter(Handler&& handler) {
        if (!m_link.hasView())
            return;
        handler();
        if (m_afterEachHandler)
            m_afterEachHandler();
    }
    // Stops the timers and closes the port, as the end of the session does.
    void shutDown();

    InstrumentLink& link() { return m_link; }
    const InstrumentLink& link() const { return m_link; }
    CommPortDriver& driver() { return m_driver; }
    const IntervalTimer& timeOut() const { return *m_timeOut; }
    LinkPlatform& platform() { return m_platform; }

private:
    LinkPlatform& m_platform;
    CommPortDriver m_driver;
    std::unique_ptr<IntervalTimer> m_pollTimer;
    std::unique_ptr<IntervalTimer> m_timeOut;
    InstrumentLink m_link;
    std::function<void()> m_afterEachHandler;
};
