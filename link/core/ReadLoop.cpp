#include "ReadLoop.h"

#include "AddressText.h"

using verification::AskFault;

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
    for (;;) {
        if (m_position == m_count) {
            // A read that takes whole values only is whole once its last
            // values are shown to stand, which a read stopped cannot show.
            if (!m_context.readGoesOn())
                return m_pacing.wholeValuesOnly() ? Outcome::Stopped : Outcome::Complete;
            const int takenBack = m_pacing.finishRun();
            if (takenBack == 0)
                return Outcome::Complete;
            takeBack(takenBack, addresses, values);
        }
        if (!m_context.readGoesOn())
            return Outcome::Stopped;
        if (!passWithinDeadline())
            return Outcome::HeldTooLong;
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
        const qint32 address = vars.readAddress;
        const AskResult result = m_pacing.ask(address, again, *this);
        const qint32 index = address - image::kFirstAddress;
        m_asks.append({address,
                       result.stood()
                           ? std::optional<qint32>(m_target[static_cast<std::size_t>(index)])
                           : std::nullopt,
                       result.fault, result.replyTime});
        if (result.voidedBefore > 0)
            takeBack(result.voidedBefore, addresses, values);
        if (!result.stood()) {
            vars.valueReceived = false;
            again = true;
            if (m_pacing.wholeValuesOnly() && tooManyBroken(address, result.fault))
                return Outcome::Refused;
            continue;
        }
        again = false;
        m_askOfPosition.append(m_asks.size() - 1);
        if (values)
            values->append(*m_asks.last().value);
        lastProgress = m_context.now();
        ++m_position;
        vars.readAddress = m_position < m_count ? addresses[m_position] : image::kEndAddress;
        vars.valueReceived = false;
    }
}

void ReadLoop::takeBack(int count, const QList<qint32>& addresses, QList<qint32>* values) {
    for (int i = 0; i < count && m_position > 0; ++i) {
        verification::Ask& ask = m_asks[m_askOfPosition.takeLast()];
        ask.value.reset();
        ask.fault = AskFault::OutOfStep;
        if (values)
            values->removeLast();
        --m_position;
    }
    m_context.linkVariables().readAddress = addresses[m_position];
}

bool ReadLoop::tooManyBroken(qint32 address, AskFault fault) {
    if (fault != AskFault::NoLineEnd && fault != AskFault::TwoLines)
        return false;
    if (++m_brokenReplies[address] < kMostBrokenReplies)
        return false;
    m_refusal = fault == AskFault::NoLineEnd
                    ? QStringLiteral("%1 never gave its value whole: %2 asks brought a value "
                                     "without its line end or cut in two. Nothing was saved.")
                    : QStringLiteral("%1 brought more than one reply to each of %2 asks: its "
                                     "value cannot be told. Nothing was saved.");
    m_refusal = m_refusal.arg(image::addressText(address)).arg(kMostBrokenReplies);
    return true;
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
