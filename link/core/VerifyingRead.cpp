#include "VerifyingRead.h"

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

} // namespace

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
