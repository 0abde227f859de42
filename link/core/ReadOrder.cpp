/*
 * Orders the asks of a proving read so that, where the values allow, a reply one or two asks late
 * brings a value other than the expected one. Both builders start a Plan from the history's last
 * asks, shuffle the addresses and append asks one by one. The second read first looks for an order
 * that needs no extra asks; a repeat read puts guards before each address that has some.
 */
#include "ReadOrder.h"

#include <QHash>

#include <algorithm>
#include <random>

namespace verification {

namespace {

// An address below kFirstAddress would wrap to a huge unsigned index.
std::size_t indexOf(qint32 address) {
    return static_cast<std::size_t>(address - image::kFirstAddress);
}

// Two asks of other addresses before each address: a reply two asks late
// shows too.
constexpr int kGuards = 2;
// Enough of the asks before to find two of other addresses: an address asked
// as a guard just before is asked at most twice in a row.
constexpr int kRecentAsks = 2 * kGuards + 1;

// Keeps asks and roles in step, and remembers the latest asks, including those made before this
// read, so that its first address is checked against them too.
class Plan {
public:
    explicit Plan(QList<qint32> before)
        : m_recent(std::move(before)) {}

    void ask(qint32 address, AskHistory::Role role) {
        m_plan.asks.append(address);
        m_plan.roles.append(role);
        if (role == AskHistory::Role::Read)
            m_plan.addresses.append(address);
        m_recent.append(address);
        if (m_recent.size() > kRecentAsks)
            m_recent.removeFirst();
    }
    // The asks of other addresses than `address` that would come just before
    // it, the nearest first.
    QList<qint32> before(qint32 address) const {
        QList<qint32> others;
        // With 4, 2, 9, 3, 9 asked last, before(9) skips both nines and gives 3, 2. This needs
        // m_recent oldest first; fewer than two come back when little was asked.
        for (auto it = m_recent.crbegin(); it != m_recent.crend() && others.size() < kGuards;
             ++it) {
            if (*it != address)
                others.append(*it);
        }
        return others;
    }
    ReadPlan take() { return std::move(m_plan); }

private:
    ReadPlan m_plan;
    QList<qint32> m_recent;
};

// Two guards drawn from `candidates`, different where there are two.
QList<qint32> drawGuards(const QList<qint32>& candidates, std::mt19937& random) {
    // `candidates` must not be empty, or the range would be 0 to -1; both callers check. A single
    // candidate is returned twice.
    std::uniform_int_distribution<qsizetype> pick(0, candidates.size() - 1);
    const qint32 first = candidates[pick(random)];
    qint32 second = first;
    for (int tries = 0; tries < 4 && second == first && candidates.size() > 1; ++tries)
        second = candidates[pick(random)];
    return {first, second};
}

QList<qint32> shuffled(QList<qint32> addresses, std::mt19937& random) {
    std::shuffle(addresses.begin(), addresses.end(), random);
    return addresses;
}

// The value an address gave most often, the newest among equals.
std::optional<qint32> mostGiven(const QList<qint32>& values) {
    std::optional<qint32> most;
    qsizetype mostCount = 0;
    for (qint32 value : values) {
        const qsizetype count = values.count(value);
        // The >= lets the later value win a tie: 5, 7, 5, 7 gives 7.
        if (count >= mostCount) {
            most = value;
            mostCount = count;
        }
    }
    return most;
}

QList<qint32> guardsFor(qint32 address, const ProvenValues& proven, const AskHistory& history) {
    const QList<qint32> given = history.valuesOf(address);
    const std::optional<qint32> most = mostGiven(given);
    QList<qint32> unlike;
    QList<qint32> unlikeMost;
    for (qint32 guard = image::kFirstAddress; guard < image::kEndAddress; ++guard) {
        const std::optional<qint32>& value = proven[indexOf(guard)];
        if (guard == address || !value)
            continue;
        // For an address that gave 5, 5, 7, a guard proven as 9 goes to the first list, one proven
        // as 7 to the second, and one proven as 5 to neither.
        if (!given.contains(*value))
            unlike.append(guard);
        else if (*value != most)
            unlikeMost.append(guard);
    }
    return unlike.isEmpty() ? unlikeMost : unlike;
}

} // namespace

ReadPlan ReadOrder::second(const QList<qint32>& addresses, const image::EepromImage& firstRead,
                           const AskHistory& history, quint32 seed) {
    std::mt19937 random(seed);
    const auto valueOf = [&firstRead](qint32 address) { return firstRead[indexOf(address)]; };
    QHash<qint32, QList<qint32>> byValue;
    for (qint32 address = image::kFirstAddress; address < image::kEndAddress; ++address)
        byValue[valueOf(address)].append(address);
    Plan plan(history.lastAsked(kRecentAsks));
    const auto fits = [&](qint32 address) {
        const QList<qint32> before = plan.before(address);
        return std::all_of(before.cbegin(), before.cend(),
                           [&](qint32 other) { return valueOf(other) != valueOf(address); });
    };
    QList<qint32> remaining = shuffled(addresses, random);
    while (!remaining.isEmpty()) {
        // If A and B hold 255 and C alone holds another value, the order A, B, C with no history
        // asks A, then C. B still has A two asks back, so C is asked twice as its guard.
        const auto next = std::find_if(remaining.begin(), remaining.end(), fits);
        if (next != remaining.end()) {
            plan.ask(*next, AskHistory::Role::Read);
            remaining.erase(next);
            continue;
        }
        const qint32 address = remaining.takeFirst();
        QList<qint32> unlike;
        // Guards come from the whole image, so one may also be an address of this read; its Guard
        // role keeps it out of the plan's addresses.
        for (auto it = byValue.cbegin(); it != byValue.cend(); ++it) {
            if (it.key() != valueOf(address))
                unlike += it.value();
        }
        if (!unlike.isEmpty()) {
            for (qint32 guard : drawGuards(unlike, random))
                plan.ask(guard, AskHistory::Role::Guard);
        }
        plan.ask(address, AskHistory::Role::Read);
    }
    return plan.take();
}

ReadPlan ReadOrder::again(const QList<qint32>& addresses, const ProvenValues& proven,
                          const AskHistory& history, quint32 seed) {
    std::mt19937 random(seed);
    Plan plan(history.lastAsked(kRecentAsks));
    for (qint32 address : shuffled(addresses, random)) {
        const QList<qint32> guards = guardsFor(address, proven, history);
        if (!guards.isEmpty()) {
            for (qint32 guard : drawGuards(guards, random))
                plan.ask(guard, AskHistory::Role::Guard);
        }
        plan.ask(address, AskHistory::Role::Read);
    }
    return plan.take();
}

bool ReadOrder::hasGuards(qint32 address, const ProvenValues& proven, const AskHistory& history) {
    // Uses the same search as again(), so both agree given the same proven values and history.
    return !guardsFor(address, proven, history).isEmpty();
}

} // namespace verification
