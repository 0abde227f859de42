#pragma once

#include "Ask.h"
#include "AskHistory.h"
#include "EepromImage.h"
#include "Proof.h"
#include "ReadOrder.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>

namespace verification {

// What a verification tells as it goes.
class VerificationObserver {
public:
    virtual ~VerificationObserver() = default;
    // The replies are checked against their addresses with these passes.
    virtual void checkingReplies(const QList<qint32>& passes) = 0;
    // Read number `read` (2 for the second) asks as `plan` says.
    virtual void readingAgain(int read, const ReadPlan& plan) = 0;
};

struct VerificationOutcome {
    enum class Kind {
        // Every address in question is proven: `image` holds the values.
        Verified,
        // The check of the replies found them late.
        RepliesLate,
        // More addresses than a working bench gives differed between the
        // first two reads.
        Unsteady,
        // Some address never gave the same value twice where a late reply
        // would have shown.
        NeverAgreed,
        // The values are too nearly alike for any ask to come where a late
        // reply would show.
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
    // The addresses whose first two reads differed.
    QList<qint32> differed;
    // NeverAgreed, CannotCheck: the addresses not proven.
    QList<qint32> unproven;
    // How many reads the addresses in question had at most.
    int reads = 1;
};

// Proof that an image read is what the instrument holds. The replies are
// first checked to keep to their addresses; then the addresses are read a
// second time in a shuffled order, each where a reply one or two asks late
// would show, and every address not proven is read again, between guards,
// until each is (see Proof). A bench whose first two reads differ at more
// addresses than a working one ever does is refused outright: no majority of
// agreeing reads outvotes a bench shown to be unreliable. How the addresses
// are read is the caller's.
class VerifyingRead {
public:
    // An address that is not proven after this many reads is not read any
    // further: a byte that changes under the reader this often is not one a
    // backup can vouch for.
    static constexpr int kMostReadsOfAnAddress = 8;
    // The most addresses that may differ between the first two reads: about
    // 1 % of the image. A working bench asks again what came garbled or not
    // at all, so its reads differ only where a cell or the line is flaky, a
    // handful of addresses at most; a bench whose replies fall out of step for
    // a few dozen asks differs at more than this.
    static constexpr int kMostDiffering = 20;

    // Asks the addresses in the order given, one value each (an address may
    // come more than once); returns every ask made on the way, in order: the
    // asks with a value match the addresses given in order. Nothing when the
    // read could not finish.
    using ReadEach = std::function<std::optional<QList<Ask>>(const QList<qint32>&)>;

    // `inQuestion` must be proven; the others stand as the first read has
    // them, known from elsewhere (a file the read matched there).
    // `checkReplies` runs the check of the replies first. `firstAsks`: the
    // first read's asks as they went out, when known; else one ask an
    // address in address order.
    VerifyingRead(const image::EepromImage& firstRead, const QList<qint32>& inQuestion,
                  bool checkReplies, const QList<Ask>& firstAsks = {});

    VerificationOutcome run(const ReadEach& readEach, VerificationObserver& observer);
    const AskHistory& history() const { return m_history; }

    // Why an outcome other than Verified is no proof, for the user.
    QString describe(const VerificationOutcome& outcome) const;
    // "F010 read 1, 2, 2: 2 kept" for each address whose reads differed.
    QStringList addressesThatDiffered(const VerificationOutcome& outcome) const;
    // How many asks got no value that stood, and why.
    AskFaults faults() const;

    // Every instrument address, in address order.
    static QList<qint32> everyAddress();

private:
    // The check of the replies against the first read: nothing when it
    // passed or the first read could not tell, else its outcome.
    std::optional<VerificationOutcome> checkReplies(const ReadEach& readEach,
                                                    VerificationObserver& observer);
    // Asks the plan as read number `read`; false when the read did not finish.
    bool read(int read, const ReadPlan& plan, const ReadEach& readEach,
              VerificationObserver& observer);
    // The addresses whose second read gave another value than the first.
    QList<qint32> differingAfterSecondRead() const;
    // Why an address could not be proven, with the values it gave.
    QString whyUnproven(qint32 address, int reads) const;
    // Whether the differences look like replies out of step: each value
    // that of an address asked just before.
    bool looksOutOfStep(const QList<qint32>& differed) const;

    image::EepromImage m_firstRead;
    std::array<bool, image::kImageSize> m_inQuestion{};
    QList<qint32> m_addresses;
    bool m_checkReplies;
    AskHistory m_history;
    AskFaults m_faults;
};

} // namespace verification
