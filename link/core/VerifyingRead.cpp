/*
 * Checks a first read by asking the instrument again and comparing. run() goes from the optional
 * check of the replies to the second read, then round a loop that works out what is proven and
 * reads the rest again. The asks of each finished read go into m_history, from which the proof and
 * the next plan are worked out, and their faults into m_faults. describe() and
 * addressesThatDiffered() draw on the same history, so they belong on the object that made the
 * outcome. A second run() would add to that history under read numbers already used.
 */
#include "VerifyingRead.h"

#include "AddressText.h"
#include "LagProbe.h"

#include <algorithm>

namespace verification {

namespace {

// The address must lie within the image: one below kFirstAddress would wrap to a huge index, and
// nothing here checks it.
std::size_t indexOf(qint32 address) {
    return static_cast<std::size_t>(address - image::kFirstAddress);
}

QString valuesText(const QList<qint32>& values) {
    QStringList texts;
    for (qint32 value : values)
        texts.append(QString::number(value));
    return texts.join(QStringLiteral(", "));
}

// A message names this many addresses at most, then how many more.
constexpr qsizetype kMostNamed = 8;

QString addressesText(const QList<qint32>& addresses) {
    QStringList texts;
    // first() may not be asked for more than the list holds, hence the minimum. Eleven addresses
    // give eight names and "and 3 more".
    for (qint32 address : addresses.first(std::min(addresses.size(), kMostNamed)))
        texts.append(image::addressText(address));
    if (addresses.size() > kMostNamed)
        texts.append(QStringLiteral("and %1 more").arg(addresses.size() - kMostNamed));
    return texts.join(QStringLiteral(", "));
}

QList<AskHistory::Role> rolesOf(qsizetype count, AskHistory::Role role) {
    return QList<AskHistory::Role>(count, role);
}

} // namespace

QList<qint32> VerifyingRead::everyAddress() {
    QList<qint32> addresses;
    addresses.reserve(image::kImageSize);
    for (qint32 address = image::kFirstAddress; address < image::kEndAddress; ++address)
        addresses.append(address);
    return addresses;
}

// The addresses in question are kept twice: sorted, for going through them and for messages in
// address order, and as flags by index, for the proof.
VerifyingRead::VerifyingRead(const image::EepromImage& firstRead, const QList<qint32>& inQuestion,
                             bool checkReplies, const QList<Ask>& firstAsks)
    : m_firstRead(firstRead)
    , m_addresses(inQuestion)
    , m_checkReplies(checkReplies) {
    std::sort(m_addresses.begin(), m_addresses.end());
    for (qint32 address : m_addresses)
        m_inQuestion[indexOf(address)] = true;
    if (firstAsks.isEmpty()) {
        m_history.addFirstRead(firstRead);
    } else {
        // There is one role for each address of the image, not for each ask: firstAsks can be
        // longer, since an ask without a value is listed too.
        m_history.add(firstAsks, rolesOf(image::kImageSize, AskHistory::Role::Read), 1);
        for (const Ask& ask : firstAsks)
            m_faults.count(ask.fault);
    }
}

AskFaults VerifyingRead::faults() const {
    return m_faults;
}

// The outcome starts as Stopped, so returning it as it stands after a read that did not finish
// already says the right thing.
VerificationOutcome VerifyingRead::run(const ReadEach& readEach, VerificationObserver& observer) {
    VerificationOutcome outcome;
    if (m_checkReplies) {
        // A value here ends the run, whether the replies were late or the check itself could not
        // finish.
        if (std::optional<VerificationOutcome> failed = checkReplies(readEach, observer))
            return *failed;
    }
    constexpr int kSecondRead = 2;
    if (!read(kSecondRead, ReadOrder::second(m_addresses, m_firstRead, m_history, kSecondRead),
              readEach, observer))
        return outcome;
    // Set only once the read has finished, so a read that stopped halfway is not counted.
    outcome.reads = kSecondRead;
    outcome.differed = differingAfterSecondRead();
    // Twenty differing addresses still go on to further reads; twenty-one end the run.
    if (outcome.differed.size() > kMostDiffering) {
        outcome.kind = VerificationOutcome::Kind::Unsteady;
        return outcome;
    }
    // `next` is the number of the read about to be made. The proof is worked out before it, so two
    // reads can be enough. With a limit of eight, reads 3 to 8 can run, and the pass with `next`
    // at 9 still weighs what read 8 gave before giving up.
    for (int next = kSecondRead + 1;; ++next) {
        const ProvenValues proven = Proof::proven(m_history, m_inQuestion, m_firstRead);
        QList<qint32> unproven;
        for (qint32 address : m_addresses) {
            if (!proven[indexOf(address)])
                unproven.append(address);
        }
        // Renewed on each pass, so a later read that stops leaves the list as it stood before that
        // read.
        outcome.unproven = unproven;
        if (unproven.isEmpty()) {
            outcome.kind = VerificationOutcome::Kind::Verified;
            // This takes a value for the whole image, while the loop above looked only at the
            // addresses in question. Proof::proven must therefore fill in the others too, as
            // reading an empty optional is undefined.
            for (std::size_t i = 0; i < proven.size(); ++i)
                outcome.image[i] = *proven[i];
            return outcome;
        }
        if (next > kMostReadsOfAnAddress) {
            outcome.kind = VerificationOutcome::Kind::NeverAgreed;
            return outcome;
        }
        // One unproven address with guards is enough to go on; the run ends here only when none
        // has them. The read limit is tested first, so after the last read the outcome is
        // NeverAgreed even if no guards are left.
        if (std::none_of(unproven.cbegin(), unproven.cend(), [&](qint32 address) {
                return ReadOrder::hasGuards(address, proven, m_history);
            })) {
            outcome.kind = VerificationOutcome::Kind::CannotCheck;
            return outcome;
        }
        if (!read(next, ReadOrder::again(unproven, proven, m_history, static_cast<quint32>(next)),
                  readEach, observer))
            return outcome;
        outcome.reads = next;
    }
}

// No value lets run() go on, and it also stands for a first read that offers no addresses fit for
// the check. A check that could not finish returns the default outcome, Stopped.
std::optional<VerificationOutcome> VerifyingRead::checkReplies(const ReadEach& readEach,
                                                               VerificationObserver& observer) {
    const std::optional<QList<qint32>> passes = LagProbe::addressesToAsk(m_firstRead);
    if (!passes)
        return std::nullopt;
    observer.checkingReplies(*passes);
    const std::optional<QList<Ask>> asks = readEach(*passes);
    VerificationOutcome outcome;
    if (!asks)
        return outcome;
    // Number 0 keeps these asks apart from the first read, 1, and from the second, 2, which the
    // comparisons below pick out by number.
    m_history.add(*asks, rolesOf(passes->size(), AskHistory::Role::Check), 0);
    QList<qint32> values;
    for (const Ask& ask : *asks) {
        m_faults.count(ask.fault);
        // Asks without a value are left out, so that the values line up with the passes one for
        // one, as ReadEach promises.
        if (ask.value)
            values.append(*ask.value);
    }
    if (LagProbe::repliesKeepToTheirAddresses(*passes, values, m_firstRead))
        return std::nullopt;
    outcome.kind = VerificationOutcome::Kind::RepliesLate;
    outcome.checkPasses = *passes;
    outcome.checkValues = values;
    return outcome;
}

// The observer hears of the plan before the first ask goes out. A read that does not finish leaves
// no trace in the history or the fault counts.
bool VerifyingRead::read(int read, const ReadPlan& plan, const ReadEach& readEach,
                         VerificationObserver& observer) {
    observer.readingAgain(read, plan);
    const std::optional<QList<Ask>> asks = readEach(plan.asks);
    if (!asks)
        return false;
    m_history.add(*asks, plan.roles, read);
    for (const Ask& ask : *asks)
        m_faults.count(ask.fault);
    return true;
}

QList<qint32> VerifyingRead::differingAfterSecondRead() const {
    QList<qint32> differed;
    for (const AskHistory::Entry& entry : m_history.entries()) {
        // Roles are not looked at, so any ask of the second read can show a difference. An address
        // asked several times in that read is listed once.
        if (entry.read == 2 && entry.value && *entry.value != m_firstRead[indexOf(entry.address)] &&
            !differed.contains(entry.address))
            differed.append(entry.address);
    }
    std::sort(differed.begin(), differed.end());
    return differed;
}

// Looks for lag from both sides, since either read may have been the late one. `differed` must
// come from differingAfterSecondRead() on this history.
bool VerifyingRead::looksOutOfStep(const QList<qint32>& differed) const {
    // The second read's values, and the first read's value of the addresses
    // asked just before each of its asks.
    const QList<AskHistory::Entry>& entries = m_history.entries();
    std::array<std::optional<qint32>, image::kImageSize> second{};
    QList<std::pair<qint32, QList<qint32>>> secondAsks;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const AskHistory::Entry& entry = entries[i];
        if (entry.read != 2 || !entry.value)
            continue;
        // An address asked more than once in the second read keeps its last value here.
        second[indexOf(entry.address)] = entry.value;
        QList<qint32> before;
        // Steps back over asks as they went out, those without a value included. For the first
        // asks of the second read this reaches into the entries before it.
        for (qsizetype back = 1; back <= 2 && i - back >= 0; ++back)
            before.append(m_firstRead[indexOf(entries[i - back].address)]);
        secondAsks.append({entry.address, before});
    }
    qsizetype lagging = 0;
    for (qint32 address : differed) {
        const qint32 first = m_firstRead[indexOf(address)];
        // The first read gave what the second gave one or two addresses before.
        bool late = false;
        for (qint32 back = 1; back <= 2 && !late; ++back) {
            const qint32 before = address - back;
            // The range test must come first, as indexOf() cannot take an address before the
            // image. An address without a second value compares unequal. Example: if the first
            // read gave 7 at F012 and the second gave 7 at F011, F012 counts as late.
            late = before >= image::kFirstAddress && second[indexOf(before)] == first;
        }
        // The second read gave what the first gave for an address asked just before.
        for (const auto& [asked, before] : secondAsks) {
            if (late || asked != address)
                continue;
            // The value is there to take: an address is in `differed` only if the second read gave
            // one.
            late = before.contains(*second[indexOf(address)]);
        }
        lagging += late ? 1 : 0;
    }
    // Half is enough: of 21 differing addresses 11 must look late, as 22 >= 21 but 20 is not. An
    // empty list would pass too, but describe() asks only about Unsteady outcomes, which have more
    // than kMostDiffering.
    return 2 * lagging >= differed.size();
}

QString VerifyingRead::whyUnproven(qint32 address, int reads) const {
    const QList<qint32> values = m_history.valuesOf(address);
    const QString where = image::addressText(address);
    // The order of the cases matters. Values 5, 5, 7 stop here, as the first one came again; 5, 7,
    // 7 reach the second message; 5, 7, 9 the last. The test for an empty list guards first().
    if (!values.isEmpty() && values.count(values.first()) > 1)
        return QStringLiteral("%1 gave %2 in %3 reads, but no value twice where a late reply "
                              "would have shown")
            .arg(where, valuesText(values))
            .arg(reads);
    const bool repeated = std::any_of(values.cbegin(), values.cend(),
                                      [&](qint32 value) { return values.count(value) > 1; });
    if (repeated)
        return QStringLiteral("%1 gave %2 in %3 reads: its first value never came again, and "
                              "which one it holds cannot be told")
            .arg(where, valuesText(values))
            .arg(reads);
    return QStringLiteral("%1 never gave the same value twice in %2 reads: %3")
        .arg(where)
        .arg(reads)
        .arg(valuesText(values));
}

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
    case VerificationOutcome::Kind::Unsteady:
        return QStringLiteral("%1 of the %2 addresses read gave another value the second time "
                              "(%3): %4. A working bench differs at a handful at most. Nothing "
                              "was saved. Check the cable and the adapter; the paced read "
                              "asks more slowly than the quick read, which such a bench may "
                              "need.")
            .arg(outcome.differed.size())
            .arg(m_addresses.size())
            .arg(addressesText(outcome.differed),
                 looksOutOfStep(outcome.differed)
                     ? QStringLiteral("the replies look out of step with the asks, each "
                                      "carrying the value of an address asked before it")
                     : QStringLiteral("the line or the instrument gives values that change "
                                      "from one read to the next"));
    case VerificationOutcome::Kind::NeverAgreed: {
        QStringList lines;
        // Ten unproven addresses give eight lines of reasons, then "and 2 more addresses.", then
        // the total.
        for (qint32 address :
             outcome.unproven.first(std::min(outcome.unproven.size(), kMostNamed))) {
            lines.append(whyUnproven(address, outcome.reads));
        }
        if (outcome.unproven.size() > kMostNamed)
            lines.append(
                QStringLiteral("and %1 more addresses.").arg(outcome.unproven.size() - kMostNamed));
        lines.append(QStringLiteral("%1 could not be proven in %2 reads. Nothing was saved.")
                         .arg(outcome.unproven.size() == 1
                                  ? QStringLiteral("1 address")
                                  : QStringLiteral("%1 addresses").arg(outcome.unproven.size()))
                         .arg(outcome.reads));
        return lines.join(QLatin1Char('\n'));
    }
    case VerificationOutcome::Kind::CannotCheck:
        return QStringLiteral("The replies could not be checked: the addresses gave nearly all "
                              "the same value, and %1 could not be asked where a late reply "
                              "would have shown. Nothing was saved.")
            .arg(addressesText(outcome.unproven));
    // These two give an empty text, so a caller that wants words for a stopped read must bring its
    // own. Without a default label, compilers can warn when a new Kind is not handled.
    case VerificationOutcome::Kind::Verified:
    case VerificationOutcome::Kind::Stopped:
        break;
    }
    return {};
}

QStringList VerifyingRead::addressesThatDiffered(const VerificationOutcome& outcome) const {
    QStringList lines;
    for (qint32 address : m_addresses) {
        const QList<qint32> values = m_history.valuesOf(address);
        // Skips an address whose values are all equal to its first, or that has none.
        if (values.isEmpty() || values.count(values.first()) == values.size())
            continue;
        lines.append(QStringLiteral("%1 read %2: %3 kept")
                         .arg(image::addressText(address), valuesText(values))
                         .arg(outcome.image[indexOf(address)]));
    }
    return lines;
}

} // namespace verification
