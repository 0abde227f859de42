#include "QuickRead.h"

#include "CatchUp.h"
#include "ReplyWait.h"
#include "TryParseInteger.h"

namespace {

// Whatever comes while nothing is asked.
class UnaskedTalk : public ReplyListener {
public:
    void takeReply(const QByteArray& reply, Ending) override {
        m_heard = m_heard || !reply.isEmpty();
    }
    bool heard() const { return m_heard; }

private:
    bool m_heard = false;
};

} // namespace

QuickRead::Result QuickRead::run(image::EepromImage& firstRead) {
    m_context.deliverOnArrival(true);
    Result result;
    if (const std::optional<bool> byItself = adapterReadsByItself(m_context)) {
        QuickAsk asks(m_context, !*byItself);
        result = readAndVerify(asks, firstRead);
    } else {
        // An adapter that does not answer even its version has gone.
        result.outcome = ReadLoop::Outcome::Stalled;
    }
    m_context.deliverOnArrival(false);
    return result;
}

std::optional<bool> QuickRead::adapterReadsByItself(ReadContext& context) {
    // The stock firmware answers "++auto" with its setting, which "++auto 1"
    // made 1: it reads after each instrument command. The adapter this
    // program was first written for answers nothing and waits for the fetch.
    WokenWait wait(context);
    const CatchUp::Result caughtUp =
        CatchUp::run(context, wait, context.dialect().autoReadQuery());
    if (!caughtUp.caughtUp)
        return std::nullopt;
    for (const QByteArray& reply : caughtUp.repliesBefore) {
        if (const std::optional<qint32> setting = TryParseInteger(reply))
            return *setting != 0;
    }
    return false;
}

QuickRead::Result QuickRead::readAndVerify(QuickAsk& asks, image::EepromImage& firstRead) {
    Result result;
    m_span = {0, kHalfWay};
    m_context.events().quickPassStarted(QuickPass::Reading, image::kImageSize);
    ReadLoop first(m_context, asks, firstRead, m_span);
    result.outcome = first.run(verification::VerifyingRead::everyAddress());
    if (result.outcome == ReadLoop::Outcome::Refused)
        result.notVerified = first.refusal();
    if (result.outcome != ReadLoop::Outcome::Complete)
        return result;
    if (!lineQuietAfterReplies()) {
        if (m_context.readGoesOn())
            result.notVerified = QStringLiteral("Replies came that nothing asked for: the device "
                                                "on the port talks by itself, and its talk cannot "
                                                "be told from the instrument's values. Nothing "
                                                "was saved.");
        else
            result.outcome = ReadLoop::Outcome::Stopped;
        return result;
    }
    verification::VerifyingRead verifying(firstRead, verification::VerifyingRead::everyAddress(),
                                          true, first.asks());
    const verification::VerificationOutcome outcome = verifying.run(
        [this, &asks,
         &result](const QList<qint32>& addresses) -> std::optional<QList<verification::Ask>> {
            image::EepromImage scratch = image::filledImage(image::kMissingValue);
            ReadLoop again(m_context, asks, scratch, m_span);
            result.outcome = again.run(addresses);
            if (result.outcome == ReadLoop::Outcome::Refused)
                result.notVerified = again.refusal();
            if (result.outcome != ReadLoop::Outcome::Complete)
                return std::nullopt;
            return again.asks();
        },
        *this);
    // Told once there was a second read to differ from the first.
    if (outcome.kind != verification::VerificationOutcome::Kind::Stopped && outcome.reads >= 2)
        m_context.events().proofReported(
            {static_cast<int>(outcome.differed.size()), outcome.reads, verifying.faults()});
    if (outcome.kind == verification::VerificationOutcome::Kind::Verified)
        result.image = outcome.image;
    else if (result.outcome == ReadLoop::Outcome::Complete)
        result.notVerified = verifying.describe(outcome);
    return result;
}

bool QuickRead::lineQuietAfterReplies() {
    // Longer than an adapter takes to answer, and than the quiet time that
    // tells a reply's end.
    constexpr std::chrono::milliseconds kListening = 2 * QuickAsk::kQuietLine;
    UnaskedTalk talk;
    m_context.forgetLine();
    {
        ListeningScope listening(m_context, talk);
        WokenWait(m_context).until([&talk] { return talk.heard(); }, m_context.now() + kListening);
    }
    const bool quiet = !talk.heard() && !m_context.lineUnderWay();
    m_context.forgetLine();
    return quiet;
}

void QuickRead::checkingReplies(const QList<qint32>& passes) {
    // The bar stays where the last read left it.
    m_span = {m_span.to, m_span.to};
    m_context.events().quickPassStarted(QuickPass::CheckingReplies, passes.size());
}

void QuickRead::readingAgain(int read, const verification::ReadPlan& plan) {
    // The second read fills the bar's second half; reads again of a few
    // addresses leave it full.
    m_span = read == 2 ? ProgressSpan{kHalfWay, kFull} : ProgressSpan{kFull, kFull};
    m_context.events().quickPassStarted(read == 2 ? QuickPass::Verifying : QuickPass::ReadingAgain,
                                        plan.addresses.size());
}
