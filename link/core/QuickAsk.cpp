#include "QuickAsk.h"

#include "CatchUp.h"
#include "ValueReply.h"

void QuickAsk::startRun() {
    m_toldAskedAgain = false;
    // A reply that came twice in the run before cannot be taken for this
    // run's first address.
    m_behind = !CatchUp::run(m_context, m_wait).caughtUp;
}

bool QuickAsk::catchUp(qint32) {
    m_behind = !CatchUp::run(m_context, m_wait).caughtUp;
    return !m_behind;
}

bool QuickAsk::ask(qint32 address, bool again, ValueSink& sink) {
    m_context.forgetLine();
    m_sink = &sink;
    m_valueWithoutLineEnd = false;
    m_otherReply = false;
    // Told once an address, not at each catch-up.
    if (again && !m_toldAskedAgain) {
        m_context.events().askedAgain(address);
        m_toldAskedAgain = true;
    }
    {
        ListeningScope listening(m_context, *this);
        QByteArray command = "PE" + QByteArray::number(address) + "\r\n";
        if (m_fetchWithAsk)
            command += m_context.dialect().valueFetch();
        m_context.send(command);
        const std::chrono::nanoseconds sent = m_context.now();
        // A whole value is the reply: each ask has one. A reply that is no
        // value ends the ask at once; so does the bound.
        m_wait.until(
            [this] {
                m_context.takeQuietLine(kQuietLine);
                return (m_sink->valueReceived() && !m_context.lineUnderWay()) || m_otherReply;
            },
            sent + kReplyBound);
    }
    m_sink = nullptr;
    if (!sink.valueReceived() || m_otherReply || m_context.lineUnderWay()) {
        m_behind = true;
        return false;
    }
    if (m_valueWithoutLineEnd) {
        // A value taken without its line end may be a reply cut in two: it
        // stands only when nothing more came before the adapter's version
        // answer.
        m_context.events().adapterCatchingUp(address);
        const CatchUp::Result caughtUp = CatchUp::run(m_context, m_wait);
        m_behind = !caughtUp.caughtUp;
        if (!caughtUp.caughtUp || caughtUp.moreBefore)
            return false;
    }
    m_toldAskedAgain = false;
    return true;
}

void QuickAsk::takeReply(const QByteArray& reply, Ending ending) {
    if (const std::optional<qint32> value = valueOfReply(reply)) {
        m_sink->storeValue(*value);
        m_valueWithoutLineEnd = ending == Ending::Quiet;
    } else if (!reply.isEmpty()) {
        m_otherReply = true;
    }
}
