#include "LagProbe.h"

#include <algorithm>

namespace verification {

namespace {

// Asked three times in a row, a reply two asks late shows; an image without
// a pair that tells that apart is asked twice in a row.
constexpr int kMostAsks = 3;
constexpr int kFewestAsks = 2;

// The ways replies come late that the check tells apart: each reply the
// reply to the ask before it, or to the one before that; or each the value of
// the address asked before the one asked, until another is asked.
enum class Lag { OneAsk, TwoAsks, OneAddress };
constexpr Lag kLags[] = {Lag::OneAsk, Lag::TwoAsks, Lag::OneAddress};
// A reply two asks late shows only in a run of three asks.
bool shows(Lag lag, int asks) {
    return lag != Lag::TwoAsks || asks >= kMostAsks;
}

std::optional<qint32> valueAt(const image::EepromImage& read, qint32 address) {
    if (address < image::kFirstAddress || address >= image::kEndAddress)
        return std::nullopt;
    return read[static_cast<std::size_t>(address - image::kFirstAddress)];
}

// What the passes would give under `lag`, had the first read (in address
// order, the last address asked last) come late the same way: that read gave
// an address's value at the address one or two later. Nothing where that
// cannot be told.
std::optional<qint32> lateReply(const QList<qint32>& passes, qsizetype pass, Lag lag,
                                const image::EepromImage& firstRead) {
    const qint32 lastOfTheRead = image::kEndAddress - 1;
    qint32 answered = lastOfTheRead;
    int behind = 1;
    switch (lag) {
    case Lag::OneAsk:
        answered = pass >= 1 ? passes[pass - 1] : lastOfTheRead;
        break;
    case Lag::TwoAsks:
        behind = 2;
        answered = pass >= 2 ? passes[pass - 2] : lastOfTheRead - 1 + static_cast<qint32>(pass);
        break;
    case Lag::OneAddress:
        for (qsizetype i = pass - 1; i >= 0; --i) {
            if (passes[i] != passes[pass]) {
                answered = passes[i];
                break;
            }
        }
        break;
    }
    return valueAt(firstRead, answered + behind);
}

bool tellsEveryLagApart(const QList<qint32>& passes, int asks,
                        const image::EepromImage& firstRead) {
    for (const Lag lag : kLags) {
        if (!shows(lag, asks))
            continue;
        bool apart = false;
        for (qsizetype pass = 0; pass < passes.size() && !apart; ++pass) {
            const std::optional<qint32> late = lateReply(passes, pass, lag, firstRead);
            apart = late && *late != *valueAt(firstRead, passes[pass]);
        }
        if (!apart)
            return false;
    }
    return true;
}

// The addresses worth asking: those beside a change of value, where a late
// reply shows, and a few others anywhere, whose values stand for every
// address of a run alike.
QList<qint32> candidates(const image::EepromImage& firstRead) {
    constexpr int kNear = 2;
    constexpr qint32 kSpread = 256;
    QList<qint32> found;
    for (qint32 address = image::kFirstAddress; address < image::kEndAddress; ++address) {
        bool nearAChange = (address - image::kFirstAddress) % kSpread == 0;
        for (int offset = -kNear; offset <= kNear && !nearAChange; ++offset) {
            const std::optional<qint32> other = valueAt(firstRead, address + offset);
            nearAChange = other && *other != *valueAt(firstRead, address);
        }
        if (nearAChange)
            found.append(address);
    }
    return found;
}

QList<qint32> askedTimes(qint32 first, qint32 second, int asks) {
    QList<qint32> passes;
    for (const qint32 address : {first, second, first}) {
        for (int i = 0; i < asks; ++i)
            passes.append(address);
    }
    return passes;
}

} // namespace

std::optional<QList<qint32>> LagProbe::addressesToAsk(const image::EepromImage& firstRead) {
    const QList<qint32> worthAsking = candidates(firstRead);
    // Where every address is beside a change, any pair tells as much as the
    // first few: the search need not try them all.
    constexpr qsizetype kFirstsTried = 64;
    for (const int asks : {kMostAsks, kFewestAsks}) {
        for (const qint32 first : worthAsking.first(std::min(worthAsking.size(), kFirstsTried))) {
            for (const qint32 second : worthAsking) {
                if (first == second)
                    continue;
                const QList<qint32> passes = askedTimes(first, second, asks);
                if (tellsEveryLagApart(passes, asks, firstRead))
                    return passes;
            }
        }
    }
    return std::nullopt;
}

bool LagProbe::repliesKeepToTheirAddresses(const QList<qint32>& passes, const QList<qint32>& values,
                                           const image::EepromImage& firstRead) {
    if (values.size() != passes.size() || passes.isEmpty())
        return false;
    for (qsizetype i = 0; i < passes.size(); ++i) {
        if (values[i] != *valueAt(firstRead, passes[i]))
            return false;
    }
    return true;
}

} // namespace verification
