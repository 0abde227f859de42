#include "ReadLoop.h"

ReadLoop::Outcome ReadLoop::run(const QList<qint32>& addresses, QList<qint32>* values) {
    const Outcome outcome = askEach(addresses, values);
    m_context.forgetLine();
    return outcome;
}

ReadLoop::Outcome ReadLoop::askEach(const QList<qint32>& addresses, QList<qint32>* values) {
    LinkVariables& vars = m_context.linkVariables();
    Runtime& runtime = m_context.runtime();
    m_count = addresses.size();
    m_position = 0;
    // A value stored after the last pass of an earlier read that stopped
    // early must not move this read past an address that got nothing.
    vars.valueReceived = false;
    vars.readAddress = addresses.isEmpty() ? image::kEndAddress : addresses.first();
    bool again = false;
    m_pacing.startRun();
    std::chrono::nanoseconds lastProgress = m_context.now();
    quint32 passStart = runtime.tickCount();

    // The pass deadline is measured as elapsed time modulo 2^32, so a read
    // that starts just before the tick count wraps is not cut short.
    const auto passWithinDeadline = [&] {
        const quint32 elapsed = runtime.tickCount() - passStart;
        return elapsed < static_cast<quint32>(kPassDeadline.count());
    };
    while (m_context.readGoesOn() && m_position < m_count && passWithinDeadline()) {
        if (m_context.now() - lastProgress > kGiveUpWithoutValue)
            return Outcome::Stalled;
        passStart = runtime.tickCount();
        // The address is asked only once nothing it was asked before can come.
        // The catch-up is a wait of its own: the pass's deadline, which tells
        // a thread held up, starts after it.
        if (m_pacing.behind()) {
            if (!m_pacing.catchUp(vars.readAddress))
                continue;
            passStart = runtime.tickCount();
        }
        if (!m_pacing.ask(vars.readAddress, again, *this)) {
            vars.valueReceived = false;
            again = true;
            continue;
        }
        again = false;
        if (values)
            values->append(
                m_target[static_cast<std::size_t>(vars.readAddress - image::kFirstAddress)]);
        lastProgress = m_context.now();
        ++m_position;
        vars.readAddress = m_position < m_count ? addresses[m_position] : image::kEndAddress;
        vars.valueReceived = false;
    }
    if (m_position == m_count)
        return Outcome::Complete;
    return m_context.readGoesOn() ? Outcome::HeldTooLong : Outcome::Stopped;
}

void ReadLoop::storeValue(qint32 value) {
    LinkVariables& vars = m_context.linkVariables();
    const qint32 index = vars.readAddress - image::kFirstAddress;
    if (index < 0 || index >= image::kImageSize)
        return;
    m_target[static_cast<std::size_t>(index)] = value;
    const qsizetype lastPosition = m_count - 1;
    const qsizetype span = m_span.to - m_span.from;
    m_context.setProgress(m_span.from + (lastPosition > 0
                                             ? static_cast<int>(m_position * span / lastPosition)
                                             : static_cast<int>(span)));
    vars.valueReceived = true;
    m_context.events().valueStored(vars.readAddress, value);
}
