#include "QuickAsk.h"

#include "CatchUp.h"
#include "ValueReply.h"

using verification::AskFault;

void QuickAsk::startRun() {
    m_toldAskedAgain = false;
    m_sinceCheck = 0;
    // A reply that came twice in the run before cannot be taken for this
    // run's first address.
    m_behind = !CatchUp::run(m_context, m_wait).caughtUp;
}

bool QuickAsk::catchUp(qint32) {
    inStep();
    return !m_behind;
}

bool QuickAsk::inStep() {
    const CatchUp::Result caughtUp = CatchUp::run(m_context, m_wait);
    m_behind = !caughtUp.caughtUp;
    const bool inStep = caughtUp.caughtUp && !caughtUp.moreBefore;
    if (inStep)
        m_sinceCheck = 0;
    return inStep;
}

AskResult QuickAsk::ask(qint32 address, bool again, ValueSink& sink) {
    // Told once an address, not at each catch-up.
    if (again && !m_toldAskedAgain) {
        m_context.events().askedAgain(address);
        m_toldAskedAgain = true;
    }
    m_sink = &sink;
    m_replyTime.reset();
    listenForReply(address);
    m_sink = nullptr;
    AskResult result{judgeReply(address, sink)};
    if (result.fault == AskFault::NoReply)
        gotNoReply();
    if (result.fault != AskFault::None) {
        m_behind = true;
    } else {
        m_toldAskedAgain = false;
        result = checkInStep();
    }
    result.replyTime = m_replyTime;
    return result;
}

void QuickAsk::listenForReply(qint32 address) {
    m_context.forgetLine();
    m_lines = 0;
    m_valueWithoutLineEnd = false;
    m_otherReply = false;
    ListeningScope listening(m_context, *this);
    QByteArray command = eepromReadCommand(address);
    if (m_fetchWithAsk)
        command += m_context.dialect().valueFetch();
    m_context.send(command);
    m_sent = m_context.now();
    // A whole value is the reply: each ask has one. A reply that is no
    // value ends the ask at once; so does a line too many. Without a reply the
    // ask ends at the bound; a line under way then is waited for until it
    // ends or goes quiet, within the longest bound.
    const auto replied = [this] {
        m_context.takeQuietLine(kQuietLine);
        return (m_sink->valueReceived() && !m_context.lineUnderWay()) || m_otherReply ||
               m_lines > 1;
    };
    m_wait.until(replied, m_sent + m_context.replyHabits().afterAsk().bound());
    if (m_context.lineUnderWay())
        m_wait.until(replied, m_sent + ReplyTiming::kMost + kQuietLine);
}

void QuickAsk::gotNoReply() {
    m_context.replyHabits().afterAsk().gaveUp();
    if (++m_silentAsks < kSilentAsksBeforeLongerReads || m_adapterRead >= kLongestAdapterRead)
        return;
    // The instrument answered its identification: it is the adapter that
    // stops reading before the instrument has answered.
    m_adapterRead = std::min(2 * m_adapterRead, kLongestAdapterRead);
    m_context.send(m_context.dialect().readTimeoutCommand(m_adapterRead));
    m_silentAsks = 0;
}

QuickAsk::~QuickAsk() {
    if (m_adapterRead != m_context.dialect().readTimeout())
        m_context.send(m_context.dialect().readTimeoutCommand());
}

AskFault QuickAsk::judgeReply(qint32 address, const ValueSink& sink) {
    if (m_lines > 1 || (sink.valueReceived() && m_context.lineUnderWay()))
        return AskFault::TwoLines;
    if (m_otherReply)
        return AskFault::NotAValue;
    if (!sink.valueReceived())
        return AskFault::NoReply;
    if (!m_valueWithoutLineEnd)
        return AskFault::None;
    if (m_context.replyHabits().endsLines())
        return AskFault::NoLineEnd;
    // On a bench whose values never end in a line end, a value stands once
    // nothing more came before the adapter's version answer: it may be a
    // reply cut in two.
    m_context.events().adapterCatchingUp(address);
    return inStep() ? AskFault::None : AskFault::NoLineEnd;
}

AskResult QuickAsk::checkInStep() {
    if (m_askedAlone > 0) {
        // Its own check: what came before the adapter's answer came for it.
        if (inStep()) {
            --m_askedAlone;
            return {};
        }
        return {m_behind ? AskFault::NoReply : AskFault::TwoLines};
    }
    ++m_sinceCheck;
    if (m_sinceCheck < kAsksBetweenChecks)
        return {};
    const int asked = m_sinceCheck;
    if (inStep())
        return {};
    m_askedAlone = asked;
    m_sinceCheck = 0;
    return {AskFault::OutOfStep, asked - 1};
}

int QuickAsk::finishRun() {
    if (m_sinceCheck == 0)
        return 0;
    const int asked = m_sinceCheck;
    if (inStep())
        return 0;
    m_askedAlone = asked;
    m_sinceCheck = 0;
    return asked;
}

void QuickAsk::takeReply(const QByteArray& reply, Ending ending) {
    if (reply.isEmpty())
        return;
    if (++m_lines == 1) {
        // A line taken once it went quiet came that long before.
        const std::chrono::nanoseconds quiet =
            ending == Ending::Quiet ? kQuietLine : std::chrono::nanoseconds{};
        m_replyTime = m_context.now() - quiet - m_sent;
        m_context.replyHabits().afterAsk().replied(*m_replyTime);
        m_silentAsks = 0;
    }
    const std::optional<qint32> value = valueOfReply(reply);
    if (!value) {
        m_otherReply = true;
        return;
    }
    m_context.replyHabits().noteValue(ending);
    // A second line voids the ask: its value is not stored.
    if (m_lines > 1)
        return;
    m_sink->storeValue(*value);
    m_valueWithoutLineEnd = ending == Ending::Quiet;
}
