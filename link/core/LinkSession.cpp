/*
 * Wires the port driver, its poll timer and the time-out timer to the link, so that time-out ticks
 * and received blocks reach it through enter().
 */
#include "LinkSession.h"

LinkSession::LinkSession(LinkPlatform& platform, const QString& initialPortName)
    : m_platform(platform)
    , m_driver(platform.channel(), initialPortName)
    , m_pollTimer(platform.makeTimer(CommPortDriver::kPollInterval, [this] { m_driver.poll(); }))
    , m_timeOut(platform.makeTimer(InstrumentLink::kTimeOutInterval,
                                   [this] { enter([this] { m_link.TimeOutTimer(); }); }))
    , m_link(m_driver, *m_timeOut, platform.runtime()) {
    m_driver.attachPollTimer(*m_pollTimer);
    m_driver.setOnReceiveData([this](const char* data, quint32 size) {
        enter([this, data, size] { m_link.cpDrvReceiveData(data, size); });
    });
    // Called directly, since enter() would skip it while no view is attached.
    m_link.FormCreate();
}

LinkSession::~LinkSession() {
    shutDown();
}

void LinkSession::attachView(LinkControls& controls, LinkEvents& events) {
    m_link.attachView(controls, events);
}

void LinkSession::detachView() {
    // enter() checks this after its handler returns, so a view detaching inside a handler is not
    // called back.
    m_afterEachHandler = {};
    m_link.detachView();
}

void LinkSession::shutDown() {
    m_timeOut->stop();
    m_driver.Disconnect();
}
