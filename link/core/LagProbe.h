#pragma once

#include "EepromImage.h"

#include <QList>

#include <optional>

namespace verification {

// Whether the replies keep to the addresses asked, checked before the second
// read on a bench that may answer every ask with the reply to the one before.
// The later reads ask each address after others of other values, which on an
// image alternating between two values is exactly where such a bench gives
// the value a first read late the same way gave: the check asks in a pattern
// that tells without trusting the first read. Two addresses are asked three
// times each, then the first three times again (twice where no pair of the
// image tells a lag of two apart); answering in time, each gives the value it
// gave in the first read every time. Late replies give the address before's
// value, or repeat the one before the other address.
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
};

} // namespace verification
