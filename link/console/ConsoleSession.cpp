/*
 * Wires the instrument link to its port driver, timers, view and sequencer for one command.
 * Time-outs and received data reach the link through enter(), which then tells the sequencer that
 * the handler has returned. finish() stops the time-out, closes the port and reports the exit
 * code.
 */
#include "ConsoleSession.h"

#include "PortName.h"

namespace console {

namespace {
// The GPIB Devices box before a search has filled it.
const QString kNoDevice = QStringLiteral("None");
} // namespace

template <typename Handler> void ConsoleSession::enter(Handler handler) {
    handler();
    m_sequencer.handlerReturned();
}

// Members are built in the order the header declares them: the driver before the timer that polls
// it, and the link last, because it takes the view, the driver and the time-out.
ConsoleSession::ConsoleSession(ConsolePlatform& platform, ConsoleText& text,
                               const QString& portText, const ReadOptions& options,
                               ImageHandler onImage)
    : m_platform(platform)
    , m_driver(platform.channel(), ports::initialPortName())
    , m_pollTimer(platform.makeTimer(CommPortDriver::kPollInterval, [this] { m_driver.poll(); }))
    , m_timeOut(platform.makeTimer(InstrumentLink::kTimeOutInterval,
                                   [this] { enter([this] { m_link.TimeOutTimer(); }); }))
    // The sequencer keeps a reference to the link, built next; it uses it only
    // once the session has started.
    , m_sequencer(m_link, *this, text, options, std::move(onImage))
    , m_view(m_sequencer, portText,
             options.gpibAddress ? QString::number(*options.gpibAddress) : kNoDevice)
    , m_link(m_view, m_driver, *m_timeOut, platform.runtime()) {
    m_driver.attachPollTimer(*m_pollTimer);
    m_driver.setOnReceiveData([this](const char* data, quint32 size) {
        enter([this, data, size] { m_link.cpDrvReceiveData(data, size); });
    });
    m_link.FormCreate();
}

ConsoleSession::~ConsoleSession() {
    m_timeOut->stop();
    m_driver.Disconnect();
}

void ConsoleSession::post(std::function<void()> step) {
    m_platform.post(std::move(step));
}

void ConsoleSession::finish(ExitCode code) {
    m_timeOut->stop();
    m_driver.Disconnect();
    // Set before the callback runs, so that the callback can already read exitCode().
    m_exitCode = code;
    if (m_onFinished)
        m_onFinished();
}

} // namespace console
