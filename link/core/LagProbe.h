#pragma once

#include "EepromImage.h"

#include <QList>

#include <functional>
#include <optional>

namespace verification {

// Whether the replies keep to the addresses asked, or come one or two
// addresses late, as on a bench that answers each command with the reply to
// the one before: reads in other orders cannot tell that where neighbouring
// values are equal (a byte between two 0xFF of an erased EEPROM). Two
// addresses are asked three times each, then the first three times again
// (twice where no pair of the image tells a lag of two apart); answering in
// time, each gives the value it gave in the first read every time. Late
// replies give the address before's value, or repeat the one before the
// other address.
class LagProbe {
public:
    // The passes to make, from a first read made in address order: two
    // addresses whose passes would give other values than that read's under
    // every way of coming late, had that read come late the same way.
    // Nothing when the image has no such pair: all its values alike.
    static std::optional<QList<qint32>> addressesToAsk(const image::EepromImage& firstRead);
    // What those passes gave: true when each gave its address's value of the
    // first read.
    static bool repliesKeepToTheirAddresses(const QList<qint32>& passes,
                                            const QList<qint32>& values,
                                            const image::EepromImage& firstRead);

    // Where the first read was all alike, later reads may show a value that
    // differs: pairs of an address that gave another value than the most
    // common one, and the nearest that only ever gave the common one. Their
    // true values are not known, so the passes are judged by their pattern.
    struct Pair {
        qint32 first;
        qint32 second;
    };
    // Every value an address gave so far, oldest first.
    using ValuesSeen = std::function<const QList<qint32>&(qint32 address)>;
    static QList<Pair> pairsOfValuesSeen(const ValuesSeen& valuesOf, int most);
    static bool everyValueAlike(const ValuesSeen& valuesOf);
    // The first asked three times, the second three times, the first three
    // times again.
    static QList<qint32> pairPasses(const Pair& pair);
    enum class Verdict { InStep, Late, CannotTell };
    // In step: each run of three gave one value, the first and last runs the
    // same, each a value its address gave before, and the two different.
    // Cannot tell: every pass gave the same value (the two hold the same).
    // Late: any other pattern.
    static Verdict judgePair(const QList<qint32>& values, const QList<qint32>& firstSeen,
                             const QList<qint32>& secondSeen);
};

} // namespace verification
