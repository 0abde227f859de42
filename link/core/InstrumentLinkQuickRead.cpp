// Reading the EEPROM as fast as the replies come, then verifying every byte.
#include "InstrumentLink.h"

#include "TryParseInteger.h"

namespace {
const QByteArray kAutoReadQuery = QByteArrayLiteral("++auto\r\n");
} // namespace

// What the verification tells, shown as the quick read's passes.
class InstrumentLink::QuickPasses : public verification::VerificationObserver {
public:
    explicit QuickPasses(InstrumentLink& link)
        : m_link(link) {}

    void checkingReplies(const QList<qint32>& passes) override {
        // The bar stays where the last pass left it.
        m_link.setProgressSpan(m_link.m_progressTo, m_link.m_progressTo);
        m_link.m_events->quickPassStarted(QuickPass::CheckingReplies, passes.size());
    }
    void readingAgain(int read, const QList<qint32>& addresses) override {
        // The second read fills the bar's second half; reads again of a few
        // addresses leave it full.
        if (read == 2)
            m_link.setProgressSpan(kHalfWay, kFull);
        else
            m_link.setProgressSpan(kFull, kFull);
        m_link.m_events->quickPassStarted(
            read == 2 ? QuickPass::Verifying : QuickPass::ReadingAgain, addresses.size());
    }

    static constexpr int kHalfWay = 50;
    static constexpr int kFull = 100;

private:
    InstrumentLink& m_link;
};

bool InstrumentLink::quickRead(QString& notVerified) {
    m_cpDrv.deliverOnArrival(true);
    m_quick = true;
    std::optional<image::EepromImage> verified;
    if (const std::optional<bool> byItself = adapterReadsByItself()) {
        m_askWithRead = !*byItself;
        setProgressSpan(0, QuickPasses::kHalfWay);
        m_events->quickPassStarted(QuickPass::Reading, image::kImageSize);
        if (readPasses(verification::VerifyingRead::everyAddress(), m_document.values(), nullptr)) {
            if (lineQuietAfterReplies())
                verified = verify(notVerified);
            else if (readGoesOn())
                notVerified = QStringLiteral("Replies came that nothing asked for: the device on "
                                             "the port talks by itself, and its talk cannot be "
                                             "told from the instrument's values. Nothing was "
                                             "kept.");
        }
    } else {
        // An adapter that does not answer even its version has gone.
        m_readStalled = true;
    }
    m_quick = false;
    m_cpDrv.deliverOnArrival(false);
    setProgressSpan(0, QuickPasses::kFull);
    if (verified)
        m_document.values() = *verified;
    return verified.has_value();
}

std::optional<bool> InstrumentLink::adapterReadsByItself() {
    // The stock firmware answers "++auto" with its setting, which "++auto 1"
    // made 1: it reads after each instrument command. The adapter this
    // program was first written for answers nothing and waits for "++read".
    if (!getInStep(kAutoReadQuery))
        return std::nullopt;
    for (const QByteArray& reply : m_repliesBeforeCatchUp) {
        if (const std::optional<qint32> setting = TryParseInteger(reply))
            return *setting != 0;
    }
    return false;
}

std::optional<image::EepromImage> InstrumentLink::verify(QString& notVerified) {
    verification::VerifyingRead verifying(m_document.values(),
                                          verification::VerifyingRead::everyAddress(), true);
    QuickPasses passes(*this);
    const verification::VerificationOutcome outcome = verifying.run(
        [this](const QList<qint32>& addresses) -> std::optional<QList<qint32>> {
            image::EepromImage scratch = image::filledImage(image::kMissingValue);
            QList<qint32> values;
            if (!readPasses(addresses, scratch, &values))
                return std::nullopt;
            return values;
        },
        passes);
    if (outcome.kind == verification::VerificationOutcome::Kind::Verified)
        return outcome.image;
    notVerified = verifying.describe(outcome);
    return std::nullopt;
}

bool InstrumentLink::askQuickly() {
    m_framer.clear();
    m_valueWithoutLineEnd = false;
    m_otherReply = false;
    if (m_askingAgain && !m_toldAskedAgain) {
        m_events->askedAgain(m_vars.readAddress);
        m_toldAskedAgain = true;
    }
    // One command, or two at once where the adapter reads only when told:
    // nothing paces the asks but the replies.
    QByteArray ask = "PE" + QByteArray::number(m_vars.readAddress) + "\r\n";
    if (m_askWithRead)
        ask += "++read \r\n";
    send(ask);
    const std::chrono::nanoseconds sent = now();
    // A whole value is the reply: each ask has one. A reply that is no value
    // ends the pass at once; so does the bound. A line without its end waits
    // the same quiet time as in a paced read: it is rare, and a cut reply
    // must not be taken in pieces.
    const auto settled = [this] {
        takeQuietLine(kQuietLine);
        return (m_vars.valueReceived && !m_framer.lineUnderWay()) || m_otherReply;
    };
    listenUntil(settled, sent + kReplyBound);
    if (!m_vars.valueReceived || m_otherReply || m_framer.lineUnderWay()) {
        m_adapterBehind = true;
        return false;
    }
    if (!m_valueWithoutLineEnd)
        return true;
    return catchUp() && !m_moreBeforeCatchUp;
}

bool InstrumentLink::lineQuietAfterReplies() {
    // Longer than an adapter takes to answer, and than the quiet time that
    // tells a reply's end.
    constexpr std::chrono::milliseconds kListening = 2 * kQuietLine;
    m_framer.clear();
    m_countingUnasked = true;
    m_unaskedReply = false;
    listenUntil([this] { return m_unaskedReply; }, now() + kListening);
    m_countingUnasked = false;
    const bool quiet = !m_unaskedReply && !m_framer.lineUnderWay();
    m_framer.clear();
    return quiet;
}

void InstrumentLink::setProgressSpan(int from, int to) {
    m_progressFrom = from;
    m_progressTo = to;
}
