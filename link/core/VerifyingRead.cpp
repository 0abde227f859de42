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

VerificationOutcome VerifyingRead::run(const ReadEach& readEach, VerificationObserver& observer) {
    VerificationOutcome outcome;
    if (m_checkReplies) {
        if (const std::optional<QList<qint32>> passes = LagProbe::addressesToAsk(m_firstRead)) {
            observer.checkingReplies(*passes);
            const std::optional<QList<qint32>> values = readEach(*passes);
            if (!values)
                return outcome;
            if (!LagProbe::repliesKeepToTheirAddresses(*passes, *values, m_firstRead)) {
                outcome.kind = VerificationOutcome::Kind::RepliesLate;
                outcome.checkPasses = *passes;
                outcome.checkValues = *values;
                return outcome;
            }
        }
    }
    for (int read = 2;; ++read) {
        QList<qint32> addresses = m_agreement.unsettled();
        outcome.reads = read - 1;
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
