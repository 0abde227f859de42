#pragma once

#include "EepromImage.h"
#include "ReadAgreement.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace verification {

// What a verification tells as it goes.
class VerificationObserver {
public:
    virtual ~VerificationObserver() = default;
    // The replies are checked against their addresses with these passes.
    virtual void checkingReplies(const QList<qint32>& passes) = 0;
    // Read number `read` (2 for the second) asks these addresses, in this order.
    virtual void readingAgain(int read, const QList<qint32>& addresses) = 0;
};

struct VerificationOutcome {
    enum class Kind {
        // Every address in question gave a value twice: `image` holds them.
        Verified,
        // The replies did not keep to the addresses asked.
        RepliesLate,
        // Some address gave a different value at each of the reads.
        NeverAgreed,
        // The values were too nearly alike for any pair of addresses to tell
        // whether the replies keep to the addresses asked.
        CannotCheck,
        // A read could not finish (the port closed, a close asked for, no
        // value for a minute).
        Stopped,
    };
    Kind kind = Kind::Stopped;
    image::EepromImage image{};
    // RepliesLate: the passes of the check, and what they gave.
    QList<qint32> checkPasses;
    QList<qint32> checkValues;
    // NeverAgreed: the addresses that never agreed.
    QList<qint32> disagreeing;
    // How many reads each address in question had at most.
    int reads = 1;
};

// Proof that an image read is what the instrument holds: the replies are
// checked to keep to their addresses, then the addresses are read a second
// time, backwards, and every address whose reads differ is read again, each
// time in a shuffled order of its own, until its newest value equals one it
// gave before. A reply that comes one address late lands at another address
// in each order, so reads that come late cannot agree. How the addresses are
// read is the caller's.
class VerifyingRead {
public:
    // An address that gives a different value this many times is not read
    // any further: a byte that changes under the reader this often is not
    // one a backup can vouch for.
    static constexpr int kMostReadsOfAnAddress = 8;

    // Reads the addresses in the order given, one value each; nothing when
    // the read could not finish.
    using ReadEach = std::function<std::optional<QList<qint32>>(const QList<qint32>&)>;

    // `inQuestion` must agree, the others stand by the first read;
    // `checkReplies` runs the check of the replies first. Where the first
    // read's values cannot tell a late reply (all alike), the check runs
    // before each later read, on the newest values, until a pair of
    // addresses tells.
    VerifyingRead(const image::EepromImage& firstRead, const QList<qint32>& inQuestion,
                  bool checkReplies);

    VerificationOutcome run(const ReadEach& readEach, VerificationObserver& observer);
    const ReadAgreement& agreement() const { return m_agreement; }

    // Why an outcome other than Verified is no proof, for the user: each
    // address that never agreed with its values, or the check's passes and
    // what they gave.
    QString describe(const VerificationOutcome& outcome) const;
    // "F010 read 1, 2, 2: 2 kept" for each address read more than twice.
    QStringList addressesReadMoreThanTwice() const;

    // Every instrument address, in address order.
    static QList<qint32> everyAddress();

private:
    // The check of the replies against the first read: nothing when it
    // passed or the first read could not tell, else its outcome.
    std::optional<VerificationOutcome> checkAgainstFirstRead(const ReadEach& readEach,
                                                             VerificationObserver& observer);
    // Where the first read could not tell: pairs of addresses that gave
    // different values in some read are asked until one pair tells. Nothing
    // when one told the replies keep to their addresses, or every value of
    // every read was the same (no late reply can change such an image);
    // else the outcome. `atTheEnd`: no later read remains to tell.
    std::optional<VerificationOutcome> checkOnValuesSeen(bool atTheEnd, const ReadEach& readEach,
                                                         VerificationObserver& observer);

    static VerificationOutcome cannotCheck();

    image::EepromImage m_firstRead;
    ReadAgreement m_agreement;
    // The check is still to be made: it has not told yet.
    bool m_checkReplies;
};

} // namespace verification
