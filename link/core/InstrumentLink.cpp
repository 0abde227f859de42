#include "InstrumentLink.h"

#include "AdapterReplies.h"
#include "WaitPumping.h"

namespace {

const QString kOpenCaption = QStringLiteral("Open");
const QString kCloseCaption = QStringLiteral("Close");

// An Arduino that resets when its port opens spends one to two seconds in its
// bootloader and swallows the version query. Asking again every second while
// nothing at all came lets the first Open work with such a board; an adapter
// that answers at once has answered before the first tick. Five asks fit
// before the time-out on the 11th tick.
constexpr qint32 kVersionRetryTicks = 2;
constexpr int kMaxVersionRetries = 5;

const QByteArray kVersionQuery = QByteArrayLiteral("\r++ver\r\n");

} // namespace

InstrumentLink::InstrumentLink(CommPortDriver& cpDrv, IntervalTimer& timeOut, Runtime& runtime)
    : m_cpDrv(cpDrv)
    , m_timeOut(timeOut)
    , m_runtime(runtime) {}

void InstrumentLink::attachView(LinkControls& controls, LinkEvents& events) {
    m_controls = &controls;
    m_events = &events;
    m_closeRequested = false;
}

void InstrumentLink::detachView() {
    m_controls = nullptr;
    m_events = nullptr;
}

void InstrumentLink::FormCreate() {
    m_vars.linkState = LinkState::Idle;
    m_vars.timeoutTicks = 0;
    m_document.values().fill(image::kStartupValue);
}

void InstrumentLink::btnOpenClick() {
    HandlerScope scope(*this);
    m_vars.linkState = LinkState::Idle;

    if (m_cpDrv.Connected()) {
        m_events->portClosed();
        m_cpDrv.Disconnect();
        m_controls->setOpenCaption(kOpenCaption);
        // The save buttons stay: a completed read can be saved until the next starts.
        for (LinkButton button : {LinkButton::Read, LinkButton::Is2955, LinkButton::SearchGpib})
            m_controls->setButtonEnabled(button, false);
        m_timeOut.stop();
        m_controls->setFirmwareColour(FirmwareColour::Inactive);
        m_controls->setFirmwareCaption(QStringLiteral("Firmware Version"));
        m_vars.linkState = LinkState::Idle;
        return;
    }

    const PortChoice port = m_controls->portChoice();
    if (port.devicePath)
        m_cpDrv.setPortName(*port.devicePath);
    if (!m_cpDrv.Connect()) {
        // The box's text is fixed; the failure also says which port and why,
        // in the system's words, so the user knows what to change.
        m_events->failed({LinkFailure::Kind::PortNotOpened,
                          QStringLiteral("Could not connect to serial port.\r\nPlease, check "
                                         "settings and try again."),
                          m_cpDrv.portName(), m_cpDrv.lastConnectError(),
                          m_cpDrv.lastConnectFoundNoDevice()});
        return;
    }
    m_vars.linkState = LinkState::AwaitingAdapter;
    // The silence is counted from the Open, whatever was counted before it.
    m_vars.timeoutTicks = 0;
    m_line.forget();
    m_handshake = {};
    // An adapter reset by the open has forgotten every setting, and the one
    // that answers may be another.
    m_adapter = {};
    m_dialect = {};
    m_replyHabits = ReplyHabits(PacedPass::kReadReplyPause);
    m_search = Search::None;
    m_controls->setOpenCaption(kCloseCaption);
    m_events->portOpened(port);
    WaitPumping(kOpenSettle);
    sendVersionQuery();
    armTimeOut();
    m_controls->setButtonEnabled(LinkButton::SearchGpib, true);
    for (LinkButton button : {LinkButton::Is2955, LinkButton::Read})
        m_controls->setButtonEnabled(button, false);
}

void InstrumentLink::sendVersionQuery() {
    m_handshake.lineSinceQuery = false;
    send(kVersionQuery);
}

void InstrumentLink::cpDrvReceiveData(const char* data, quint32 size) {
    HandlerScope scope(*this);
    const QByteArray block(data, static_cast<qsizetype>(size));
    // A read that only its replies pace tells its passes, not the thousands
    // of blocks.
    if (!m_cpDrv.deliversOnArrival())
        m_events->blockReceived(block);
    m_vars.timeoutTicks = 0;
    for (const QByteArray& reply : m_line.take(block, m_runtime.monotonicTime()))
        takeReply(reply, ReplyListener::Ending::LineEnd);
}

void InstrumentLink::takeReply(const QByteArray& reply, ReplyListener::Ending ending) {
    // Each reply goes to the branch of the state it finds; a branch that
    // changes the state leaves the replies after it to the new one.
    switch (m_vars.linkState) {
    case LinkState::Identifying:
        versionReply(reply);
        break;
    case LinkState::AdapterReady:
        addressReply(reply);
        break;
    case LinkState::AwaitingAdapter:
        handshake(reply, ending);
        break;
    case LinkState::ReadingEeprom:
        if (m_listener)
            m_listener->takeReply(reply, ending);
        else
            storeLateValue(reply);
        break;
    case LinkState::Idle:
    case LinkState::AdapterFound:
    case LinkState::InstrumentReady:
        break;
    }
}

void InstrumentLink::takeQuietLine(std::chrono::milliseconds quiet) {
    if (const std::optional<QByteArray> reply = m_line.quietLine(m_runtime.monotonicTime(), quiet))
        takeReply(*reply, ReplyListener::Ending::Quiet);
}

ReplyListener* InstrumentLink::listenWith(ReplyListener* listener) {
    return std::exchange(m_listener, listener);
}

void InstrumentLink::handshake(const QByteArray& reply, ReplyListener::Ending ending) {
    // Only a line with its end counts as an answer: not a stray byte.
    const bool line = !reply.isEmpty() && ending == ReplyListener::Ending::LineEnd;
    m_handshake.lineSinceQuery = m_handshake.lineSinceQuery || line;
    if (const std::optional<AdapterDialect> dialect = AdapterDialect::fromVersionAnswer(reply)) {
        // An AR488 answering its own version query names itself; its owner's
        // text is what it answers the catch-ups with.
        const std::optional<OtherAnswer>& other = m_handshake.otherAnswer;
        adapterFound(other ? *AdapterDialect::fromRealVersion(other->line, reply) : *dialect,
                     reply);
        return;
    }
    // An answer that names no AR488 may be one whose owner gave it another
    // text, or a Prologix: the AR488's own version query tells them apart.
    if (line && !reply.trimmed().isEmpty() && !m_handshake.otherAnswer) {
        m_handshake.otherAnswer = OtherAnswer{reply, m_ticksSinceAsked};
        send(AdapterDialect::realVersionQuery());
        return;
    }
    // An AR488 knows its own version query: one that is not known is a Prologix's answer.
    if (line && m_handshake.otherAnswer &&
        adapter::searchAnswer(reply) == adapter::SearchAnswer::Unrecognized)
        takeForPrologix();
}

void InstrumentLink::checkOtherAnswer() {
    const std::optional<OtherAnswer>& other = m_handshake.otherAnswer;
    if (other && m_ticksSinceAsked >= other->checkAskedTick + kRealVersionTicks)
        takeForPrologix();
}

void InstrumentLink::takeForPrologix() {
    const QByteArray answer = m_handshake.otherAnswer->line;
    if (const std::optional<AdapterDialect> prologix = AdapterDialect::prologixFrom(answer))
        adapterFound(*prologix, answer);
}

void InstrumentLink::adapterFound(const AdapterDialect& dialect, const QByteArray& answer) {
    m_dialect = dialect;
    m_vars.linkState = LinkState::AdapterFound;
    m_controls->setButtonEnabled(LinkButton::SearchGpib, true);
    m_controls->setButtonEnabled(LinkButton::Is2955, false);
    m_timeOut.stop();
    m_events->adapterFound(answer, m_vars.gpibAddress, m_dialect);
    for (const QByteArray& command : m_dialect.setUp()) {
        send(command);
        WaitPumping(kCommandSpacing);
    }
    m_adapter.readTimeoutSet = true;
    m_vars.linkState = LinkState::AdapterReady;
}

void InstrumentLink::setAdapterReadTimeout() {
    m_adapter.readTimeoutSet = true;
    send(m_dialect.readTimeoutCommand());
    WaitPumping(kCommandSpacing);
}

void InstrumentLink::TimeOutTimer() {
    HandlerScope scope(*this);
    ++m_vars.timeoutTicks;
    ++m_ticksSinceAsked;
    // An answer without its line end is taken once a whole tick has passed
    // without a block. Taking it may end the wait, and stop the timer.
    if (m_vars.linkState != LinkState::ReadingEeprom)
        takeQuietLine(kTimeOutInterval);
    if (m_vars.linkState == LinkState::AwaitingAdapter)
        checkOtherAnswer();
    if (!m_timeOut.isActive())
        return;
    const bool timedOut =
        m_vars.timeoutTicks > kTimeoutTickLimit || m_ticksSinceAsked > kAnswerTickLimit;

    if (m_vars.linkState == LinkState::AwaitingAdapter && timedOut) {
        m_cpDrv.Disconnect();
        m_controls->setOpenCaption(kOpenCaption);
        for (LinkButton button : {LinkButton::SearchGpib, LinkButton::Is2955, LinkButton::Read})
            m_controls->setButtonEnabled(button, false);
        timeOutWith(
            LinkFailure::Kind::NoAdapter,
            QStringLiteral("Could not connect with AR488.\r\nPlease, check it and try again."));
        return;
    }
    // The port stays open and the state as it is: a late address still counts.
    if (m_vars.linkState == LinkState::AdapterReady && timedOut) {
        m_search = Search::None;
        timeOutWith(
            LinkFailure::Kind::NoGpibDevice,
            QStringLiteral("Could not find GPIB devices\r\nPlease, check it and try again."));
        return;
    }
    if (m_vars.linkState == LinkState::Identifying && timedOut) {
        timeOutWith(
            LinkFailure::Kind::NotA2955,
            QStringLiteral("Could not find 2955 device\r\nPlease, check it and try again."));
        return;
    }
    // Asked again only while no line came: a device that answers something
    // else must not be kept talking past the time-out, but a stray byte of a
    // board resetting is no answer.
    if (m_vars.linkState == LinkState::AwaitingAdapter && m_cpDrv.Connected() &&
        !m_handshake.lineSinceQuery && m_handshake.retries < kMaxVersionRetries &&
        m_vars.timeoutTicks % kVersionRetryTicks == 0) {
        ++m_handshake.retries;
        sendVersionQuery();
    }
}

void InstrumentLink::armTimeOut() {
    m_vars.timeoutTicks = 0;
    m_ticksSinceAsked = 0;
    m_timeOut.start();
}

void InstrumentLink::timeOutWith(LinkFailure::Kind kind, const QString& message) {
    m_timeOut.stop();
    m_vars.timeoutTicks = 0;
    m_events->failed({kind, message, {}, {}, false});
}

void InstrumentLink::WaitPumping(std::chrono::milliseconds ms) {
    ::WaitPumping(m_runtime, static_cast<qint32>(ms.count()));
}

void InstrumentLink::send(const QByteArray& bytes) {
    m_cpDrv.SendString(bytes);
}
