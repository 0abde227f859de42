#include "VerifyingRead.h"

#include "AddressText.h"
#include "LagProbe.h"

#include <algorithm>
#include <random>

namespace verification {

namespace {

// The second read goes backwards; each later one in a shuffled order of its own.
void readOrder(QList<qint32>& addresses, int read) {
    if (read == 2) {
        std::reverse(addresses.begin(), addresses.end());
        return;
    }
    std::mt19937 shuffle(static_cast<std::mt19937::result_type>(read));
    std::shuffle(addresses.begin(), addresses.end(), shuffle);
}

QString valuesText(const QList<qint32>& values) {
    QStringList texts;
    for (qint32 value : values)
        texts.append(QString::number(value));
    return texts.join(QStringLiteral(", "));
}

} // namespace

QString VerifyingRead::describe(const VerificationOutcome& outcome) const {
    switch (outcome.kind) {
    case VerificationOutcome::Kind::RepliesLate: {
        QStringList asked;
        for (qint32 address : outcome.checkPasses)
            asked.append(image::addressText(address));
        return QStringLiteral("The replies do not keep to the addresses asked: %1 gave %2, not "
                              "the values of the first read. Nothing was saved.")
            .arg(asked.join(QStringLiteral(", ")), valuesText(outcome.checkValues));
    }
    case VerificationOutcome::Kind::NeverAgreed: {
        QStringList lines;
        for (qint32 address : outcome.disagreeing)
            lines.append(QStringLiteral("%1 never gave the same value twice in %2 reads: %3")
                             .arg(image::addressText(address))
                             .arg(outcome.reads)
                             .arg(valuesText(m_agreement.valuesOf(address))));
        return lines.join(QLatin1Char('\n'));
    }
    case VerificationOutcome::Kind::CannotCheck:
        return QStringLiteral("The replies could not be checked: the addresses gave nearly all "
                              "the same value, and no pair of them told whether each reply keeps "
                              "to the address asked. Nothing was saved.");
    case VerificationOutcome::Kind::Verified:
    case VerificationOutcome::Kind::Stopped:
        break;
    }
    return {};
}

QStringList VerifyingRead::addressesReadMoreThanTwice() const {
    QStringList lines;
    for (qint32 address = image::kFirstAddress; address < image::kEndAddress; ++address) {
        const QList<qint32>& values = m_agreement.valuesOf(address);
        if (values.size() > 2)
            lines.append(QStringLiteral("%1 read %2: %3 kept")
                             .arg(image::addressText(address), valuesText(values))
                             .arg(values.last()));
    }
    return lines;
}

QList<qint32> VerifyingRead::everyAddress() {
    QList<qint32> addresses;
    addresses.reserve(image::kImageSize);
    for (qint32 address = image::kFirstAddress; address < image::kEndAddress; ++address)
        addresses.append(address);
    return addresses;
}

VerifyingRead::VerifyingRead(const image::EepromImage& firstRead, const QList<qint32>& inQuestion,
                             bool checkReplies)
    : m_firstRead(firstRead)
    , m_agreement(firstRead, inQuestion)
    , m_checkReplies(checkReplies) {}

std::optional<VerificationOutcome>
VerifyingRead::checkAgainstFirstRead(const ReadEach& readEach, VerificationObserver& observer) {
    const std::optional<QList<qint32>> passes = LagProbe::addressesToAsk(m_firstRead);
    if (!passes)
        return std::nullopt;
    observer.checkingReplies(*passes);
    const std::optional<QList<qint32>> values = readEach(*passes);
    VerificationOutcome outcome;
    if (!values)
        return outcome;
    if (LagProbe::repliesKeepToTheirAddresses(*passes, *values, m_firstRead)) {
        m_checkReplies = false;
        return std::nullopt;
    }
    outcome.kind = VerificationOutcome::Kind::RepliesLate;
    outcome.checkPasses = *passes;
    outcome.checkValues = *values;
    return outcome;
}

std::optional<VerificationOutcome>
VerifyingRead::checkOnValuesSeen(bool atTheEnd, const ReadEach& readEach,
                                 VerificationObserver& observer) {
    // Each pair costs a few passes; a bench whose pairs all keep telling
    // nothing is not worth more.
    constexpr int kMostPairs = 4;
    const LagProbe::ValuesSeen valuesSeen = [this](qint32 address) -> const QList<qint32>& {
        return m_agreement.valuesOf(address);
    };
    const QList<LagProbe::Pair> pairs = LagProbe::pairsOfValuesSeen(valuesSeen, kMostPairs);
    // No late reply changes an image whose every read gave one value.
    if (pairs.isEmpty() && (!atTheEnd || LagProbe::everyValueAlike(valuesSeen)))
        return std::nullopt;
    VerificationOutcome outcome;
    for (const LagProbe::Pair& pair : pairs) {
        const QList<qint32> passes = LagProbe::pairPasses(pair);
        observer.checkingReplies(passes);
        const std::optional<QList<qint32>> values = readEach(passes);
        if (!values)
            return outcome;
        switch (LagProbe::judgePair(*values, valuesSeen(pair.first), valuesSeen(pair.second))) {
        case LagProbe::Verdict::InStep:
            m_checkReplies = false;
            return std::nullopt;
        case LagProbe::Verdict::Late:
            outcome.kind = VerificationOutcome::Kind::RepliesLate;
            outcome.checkPasses = passes;
            outcome.checkValues = *values;
            return outcome;
        case LagProbe::Verdict::CannotTell:
            break;
        }
    }
    if (!atTheEnd)
        return std::nullopt;
    return cannotCheck();
}

VerificationOutcome VerifyingRead::cannotCheck() {
    VerificationOutcome outcome;
    outcome.kind = VerificationOutcome::Kind::CannotCheck;
    return outcome;
}

VerificationOutcome VerifyingRead::run(const ReadEach& readEach, VerificationObserver& observer) {
    VerificationOutcome outcome;
    for (int read = 2;; ++read) {
        QList<qint32> addresses = m_agreement.unsettled();
        outcome.reads = read - 1;
        if (m_checkReplies) {
            std::optional<VerificationOutcome> failed =
                read == 2 ? checkAgainstFirstRead(readEach, observer)
                          : checkOnValuesSeen(addresses.isEmpty(), readEach, observer);
            if (failed) {
                failed->reads = outcome.reads;
                return *failed;
            }
        }
        if (addresses.isEmpty()) {
            outcome.kind = VerificationOutcome::Kind::Verified;
            outcome.image = m_agreement.image();
            return outcome;
        }
        if (read > kMostReadsOfAnAddress) {
            outcome.kind = VerificationOutcome::Kind::NeverAgreed;
            outcome.disagreeing = addresses;
            return outcome;
        }
        readOrder(addresses, read);
        observer.readingAgain(read, addresses);
        const std::optional<QList<qint32>> values = readEach(addresses);
        if (!values)
            return outcome;
        m_agreement.addRead(addresses, *values);
    }
}

} // namespace verification
