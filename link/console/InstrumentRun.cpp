/*
 * Ties a session to one command's view and sequencer for the life of the object, passing the
 * sequencer's steps to the session's platform.
 */
#include "InstrumentRun.h"

namespace console {

namespace {
// The GPIB Devices box before a search has filled it.
const QString kNoDevice = QStringLiteral("None");
// A read that another will prove takes whole values only.
ReadChoice readChoiceFor(const ReadOptions& options) {
    // Tested first: a quick verify also sets confirm, yet must get Quick.
    if (options.quick)
        return ReadChoice::Quick;
    return options.verifyTwice || options.confirm ? ReadChoice::PacedWholeValues
                                                  : ReadChoice::Paced;
}

} // namespace

InstrumentRun::InstrumentRun(LinkSession& session, ConsoleText& text, const PortChoice& port,
                             const ReadOptions& options, ImageHandler onImage)
    : m_session(session)
    , m_sequencer(session.link(), *this, text, options, std::move(onImage))
    , m_view(port, options.gpibAddress ? QString::number(*options.gpibAddress) : kNoDevice,
             readChoiceFor(options)) {
    // Attached in the body because m_view is built after m_sequencer.
    m_session.attachView(m_view, m_sequencer);
    m_session.setAfterEachHandler([this] { m_sequencer.handlerReturned(); });
}

// The session outlives this object, so it must let go of m_view before that is destroyed.
InstrumentRun::~InstrumentRun() {
    m_session.shutDown();
    m_session.detachView();
}

void InstrumentRun::post(std::function<void()> step) {
    m_session.platform().post(std::move(step));
}

void InstrumentRun::finish(ExitCode code) {
    m_session.shutDown();
    // Set before the callback, which can then read exitCode().
    m_exitCode = code;
    if (m_onFinished)
        m_onFinished();
}

} // namespace console
