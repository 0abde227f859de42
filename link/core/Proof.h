#pragma once

#include "AskHistory.h"
#include "EepromImage.h"

#include <array>
#include <optional>

namespace verification {

using ProvenValues = std::array<std::optional<qint32>, image::kImageSize>;

// Which values the asks of a verification prove. An address's value is
// proven when its newest read (after the first) gave the value of its first
// read, and a read that gave that value came where a late reply would have
// shown: the two asks of other addresses just before it went to addresses
// proven to hold other values, and each of those asks that got a value got
// its proven one. A reply one or two asks late carries the value of
// one of those addresses, so it cannot be the value proven.
//
// The addresses vouch for each other: an address whose read is vouched for
// only by addresses that are not proven is not proven either, followed a few
// asks deep. Values that lag into one another would need a run of them to
// vouch for each other, which the shuffled orders of the reads do not give.
//
// Where every ask gave one and the same value, no late reply can change any
// of them: each address that gave its value twice is proven.
class Proof {
public:
    // `inQuestion`: the addresses to prove; the others are `known` and stand.
    static ProvenValues proven(const AskHistory& history,
                               const std::array<bool, image::kImageSize>& inQuestion,
                               const image::EepromImage& known);

    // The value an address's reads so far would settle on: its newest read,
    // after the first, when the first read gave that value too. Nothing
    // otherwise.
    static std::optional<qint32> candidate(const AskHistory& history, qint32 address);
};

} // namespace verification
