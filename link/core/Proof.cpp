#include "Proof.h"

namespace verification {

namespace {

std::size_t indexOf(qint32 address) {
    return static_cast<std::size_t>(address - image::kFirstAddress);
}

bool everyValueAlike(const AskHistory& history) {
    std::optional<qint32> first;
    for (const AskHistory::Entry& entry : history.entries()) {
        if (!entry.value)
            continue;
        if (first && *first != *entry.value)
            return false;
        first = entry.value;
    }
    return true;
}

// How far back a reply can lag: one ask, or two.
constexpr qsizetype kLongestLag = 2;
// How many rounds deep the vouching is followed. A read asks each address
// once, so its addresses vouch for each other in a chain: an address that is
// no candidate (a flaky cell) would, followed to the end, take every address
// asked after it along, and each of those would need reading again. Three
// rounds take along the six asked after it, two a round; a late reply passes
// only where addresses asked one after the other were all late the same way,
// three links deep, which a shuffled order does not give on a bench whose late
// replies are few enough to pass the count of differences.
constexpr int kRounds = 3;

// Whether the ask at `entry` came where a late reply would have shown, by
// the values proven so far.
bool lagWouldShow(const AskHistory& history, qsizetype entry, qint32 value,
                  const ProvenValues& proven) {
    const QList<AskHistory::Entry>& entries = history.entries();
    const qint32 address = entries[entry].address;
    // The asks of other addresses just before: a reply late onto an ask of
    // the same address is its own, and a bench that counts its lag by
    // addresses, not asks, skips them too.
    qsizetype others = 0;
    for (qsizetype back = entry - 1; others < kLongestLag; --back) {
        if (back < 0)
            return false;
        const AskHistory::Entry& before = entries[back];
        if (before.address == address)
            continue;
        ++others;
        const std::optional<qint32>& beforeValue = proven[indexOf(before.address)];
        if (!beforeValue || *beforeValue == value)
            return false;
        if (before.value && *before.value != *beforeValue)
            return false;
    }
    return true;
}

bool vouchedFor(const AskHistory& history, qint32 address, const ProvenValues& proven) {
    const qint32 value = *proven[indexOf(address)];
    for (const qsizetype entry : history.readsOf(address)) {
        const AskHistory::Entry& read = history.entries()[entry];
        if (read.read >= 2 && *read.value == value && lagWouldShow(history, entry, value, proven))
            return true;
    }
    return false;
}

} // namespace

std::optional<qint32> Proof::candidate(const AskHistory& history, qint32 address) {
    const QList<qsizetype>& reads = history.readsOf(address);
    if (reads.size() < 2)
        return std::nullopt;
    const AskHistory::Entry& newest = history.entries()[reads.last()];
    if (newest.read < 2)
        return std::nullopt;
    // An EEPROM byte does not change. Where the reads after the first agree
    // on another value, either the first reply was garbled or the bench
    // answers otherwise when it is asked again soon: no count of reads can
    // tell which, so only the first read's value can be proven.
    const AskHistory::Entry& first = history.entries()[reads.first()];
    if (first.value != newest.value)
        return std::nullopt;
    return newest.value;
}

ProvenValues Proof::proven(const AskHistory& history,
                           const std::array<bool, image::kImageSize>& inQuestion,
                           const image::EepromImage& known) {
    ProvenValues proven;
    QList<qint32> doubtful;
    for (qint32 address = image::kFirstAddress; address < image::kEndAddress; ++address) {
        const std::size_t index = indexOf(address);
        if (!inQuestion[index]) {
            proven[index] = known[index];
            continue;
        }
        proven[index] = candidate(history, address);
        if (proven[index])
            doubtful.append(address);
    }
    if (everyValueAlike(history))
        return proven;
    // Whoever has no read that the others vouch for leaves; so, in the next
    // round, do those whom only the ones who left vouched for.
    for (int round = 0; round < kRounds && !doubtful.isEmpty(); ++round) {
        QList<qint32> stay;
        QList<qint32> leave;
        for (const qint32 address : doubtful)
            (vouchedFor(history, address, proven) ? stay : leave).append(address);
        for (const qint32 address : leave)
            proven[indexOf(address)].reset();
        if (leave.isEmpty())
            break;
        doubtful = stay;
    }
    return proven;
}

} // namespace verification
