#include "PacedPass.h"

#include "CatchUp.h"
#include "CommPortDriver.h"
#include "ValueReply.h"

using verification::AskFault;

bool PacedPass::catchUp(qint32 address) {
    m_context.events().adapterCatchingUp(address);
    m_behind = !CatchUp::run(m_context, m_wait).caughtUp;
    return !m_behind;
}

AskResult PacedPass::ask(qint32 address, bool, ValueSink& sink) {
    // A reply belongs to the pass that asked for it: nothing left from the
    // pass before may be glued to this one.
    m_context.forgetLine();
    m_sink = &sink;
    m_firstValue.reset();
    m_valueWithoutLineEnd = false;
    m_otherValue = false;
    m_otherReply = false;
    m_replyTime.reset();
    m_fetchSent.reset();
    bool came = false;
    {
        ListeningScope listening(m_context, *this);
        m_context.send(eepromReadCommand(address));
        m_context.events().passStarted(address);
        m_context.pause(kReadCommandPause);
        m_context.send(m_context.dialect().valueFetch());
        m_fetchSent = m_context.now();
        m_context.pause(kReadReplyPause);
        came = awaitValue();
    }
    m_sink = nullptr;
    AskResult result;
    if (came) {
        result.fault = judgeValue(address);
    } else {
        m_behind = true;
        result.fault = m_otherReply ? AskFault::NotAValue : AskFault::NoReply;
        if (!m_otherReply)
            m_context.replyHabits().afterFetch().gaveUp();
    }
    result.replyTime = m_replyTime;
    return result;
}

AskFault PacedPass::judgeValue(qint32 address) {
    if (m_rule == Rule::WholeValue && m_otherValue) {
        m_behind = true;
        return AskFault::TwoLines;
    }
    if (!m_valueWithoutLineEnd)
        return AskFault::None;
    if (m_rule == Rule::WholeValue && m_context.replyHabits().endsLines()) {
        m_behind = true;
        return AskFault::NoLineEnd;
    }
    // A value taken without its line end may be a reply cut in two: it
    // stands only when nothing more came before the adapter's version answer.
    m_context.events().adapterCatchingUp(address);
    const CatchUp::Result caughtUp = CatchUp::run(m_context, m_wait);
    m_behind = !caughtUp.caughtUp;
    return caughtUp.caughtUp && !caughtUp.moreBefore ? AskFault::None : AskFault::NoLineEnd;
}

bool PacedPass::awaitValue() {
    // The pass ends once its value has come, no line is under way, and no
    // value has followed for the quiet time: a second reply to the same
    // address (an instrument that repeats itself answers the adapter's own
    // read and the fetch) comes within it, not in the next pass. On a working
    // bench that is long before the pass's pauses are over, and the pass ends
    // there, as it always has. A reply that is no value is an answer: nothing
    // more is waited for. A reply is waited for until the bound; the link sees
    // the line only at its polls, so one more poll. A value that came by then
    // has its quiet time, but the pass listens no more than a second past the
    // bound, for a line that never goes quiet.
    const std::chrono::nanoseconds latest =
        *m_fetchSent + m_context.replyHabits().afterFetch().bound() + CommPortDriver::kPollInterval;
    const auto settled = [this] {
        m_context.takeQuietLine(kQuietLine);
        return m_sink->valueReceived() && !m_context.lineUnderWay() &&
               m_context.now() - m_valueTime > kQuietLine;
    };
    m_wait.until(
        [&] {
            return settled() ||
                   (!m_sink->valueReceived() &&
                    (m_otherReply || (m_context.now() >= latest && !m_context.lineUnderWay())));
        },
        latest + ReplyTiming::kMost);
    return settled();
}

void PacedPass::takeReply(const QByteArray& reply, Ending ending) {
    if (reply.isEmpty())
        return;
    // The first reply of the pass tells how long the bench takes, counted
    // from the fetch: an adapter that reads by itself answers before it.
    if (!m_firstValue && !m_otherReply) {
        // An adapter that reads by itself answers before the fetch.
        m_replyTime = m_fetchSent ? m_context.now() - *m_fetchSent : std::chrono::nanoseconds{};
        m_context.replyHabits().afterFetch().replied(*m_replyTime);
    }
    const std::optional<qint32> value = valueOfReply(reply);
    if (!value) {
        m_otherReply = true;
        return;
    }
    m_context.replyHabits().noteValue(ending);
    // An instrument that repeats itself answers the adapter's own read and
    // the fetch alike: the same value twice is one value.
    m_otherValue = m_otherValue || (m_firstValue && *m_firstValue != *value);
    if (!m_firstValue)
        m_firstValue = value;
    m_sink->storeValue(*value);
    m_valueTime = m_context.now();
    m_valueWithoutLineEnd = ending == Ending::Quiet;
}
