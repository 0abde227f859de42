/*
 * Measures how the adapter and instrument answer: it asks whether the adapter fetches by itself,
 * times a short run of quick asks, then sends one bare fetch and listens for a repeated line. The
 * steps share one context and must keep this order, since the fetch setting shapes the asks and
 * their reply times set the last wait.
 */
#include "Probe.h"

#include "CatchUp.h"
#include "QuickAsk.h"
#include "QuickRead.h"
#include "ReadLoop.h"
#include "ReplyWait.h"

#include <algorithm>

namespace {

// Whether any line comes.
class AnyLine : public ReplyListener {
public:
    void takeReply(const QByteArray& reply, Ending) override { m_heard = m_heard || !reply.isEmpty(); }
    bool heard() const { return m_heard; }

private:
    bool m_heard = false;
};

// A repeated reply comes as soon as the first did: a few times the slowest,
// and never less than a tenth of a second.
constexpr std::chrono::milliseconds kShortestRepeatWait{100};
constexpr int kRepeatWaitTimes = 3;

} // namespace

std::optional<ProbeReport> Probe::run() {
    const std::optional<bool> byItself = QuickRead::adapterReadsByItself(m_context);
    if (!byItself)
        return std::nullopt;
    ProbeReport report;
    report.readsByItself = *byItself;
    image::EepromImage scratch = image::filledImage(image::kMissingValue);
    {
        // This scope ends before the bare fetch, so the destructor of `asks` has by then put back
        // any read time-out it raised.
        QuickAsk asks(m_context, !*byItself);
        ReadLoop loop(m_context, asks, scratch);
        QList<qint32> addresses;
        for (int i = 0; i < kAsks; ++i)
            addresses.append(image::kFirstAddress + i);
        if (loop.run(addresses) != ReadLoop::Outcome::Complete)
            return std::nullopt;
        report.asks = loop.asks();
    }
    // Asks without a reply time leave the maximum as it is. A slowest reply of 50 ms gives a wait
    // of 150 ms below; 20 ms would give 60, so the 100 ms floor holds.
    std::chrono::nanoseconds slowest{};
    for (const verification::Ask& ask : report.asks)
        slowest = std::max(slowest, ask.replyTime.value_or(slowest));
    WokenWait wait(m_context);
    AnyLine line;
    m_context.forgetLine();
    {
        ListeningScope listening(m_context, line);
        m_context.send(m_context.dialect().valueFetch());
        wait.until([&line] { return line.heard(); },
                   m_context.now() +
                       std::max<std::chrono::nanoseconds>(kShortestRepeatWait,
                                                          kRepeatWaitTimes * slowest));
    }
    // In step again before anything else is asked.
    if (CatchUp::run(m_context, wait).caughtUp)
        report.repeats = line.heard();
    return report;
}
