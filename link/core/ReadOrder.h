#pragma once

#include "AskHistory.h"
#include "EepromImage.h"
#include "Proof.h"

#include <QList>

namespace verification {

// The asks of a read that proves another, and why each is made.
struct ReadPlan {
    QList<qint32> asks;
    QList<AskHistory::Role> roles;
    // The addresses read for their own sake, in the order asked.
    QList<qint32> addresses;
};

// The orders of the reads that prove an image. Each address is asked where a
// reply one or two asks late would show: after asks of addresses that hold
// other values than its own. The orders are shuffled, each with a seed of its
// own, so that the same bench gives other neighbours at every read.
class ReadOrder {
public:
    // The second read of `addresses`, each once, by the values of the first
    // read. Where the image leaves no neighbour of another value (a long run
    // of one value), two asks of an address that holds another are put before
    // it; where the image holds one value only, nothing can be, and a late
    // reply would bring that value anyway.
    static ReadPlan second(const QList<qint32>& addresses, const image::EepromImage& firstRead,
                           const AskHistory& history, quint32 seed);
    // A read again of `addresses`, each after two asks of proven addresses
    // whose values it never gave (or, failing those, that differ from the
    // value it gave most). An address with no such guard is asked alone.
    static ReadPlan again(const QList<qint32>& addresses, const ProvenValues& proven,
                          const AskHistory& history, quint32 seed);
    // Whether `again` finds a guard for `address`.
    static bool hasGuards(qint32 address, const ProvenValues& proven, const AskHistory& history);
};

} // namespace verification
