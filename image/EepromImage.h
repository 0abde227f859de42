#pragma once

#include <QList>
#include <QtGlobal>

#include <array>

namespace image {

// Instrument addresses 0xF000..0xF7FF; entry i holds the value read for 0xF000 + i.
constexpr int kImageSize = 2048;
constexpr qint32 kFirstAddress = 0xF000;
constexpr qint32 kEndAddress = kFirstAddress + kImageSize;

// Values are kept exactly as the instrument sent them (no range test): the CSV
// export writes them in full, BIN and HEX take the low byte.
using EepromImage = std::array<qint32, kImageSize>;

// Every entry holds this from start-up until the first read.
constexpr qint32 kStartupValue = 99;
// The mark of an address that got no value during a read.
constexpr qint32 kMissingValue = 999;

// What the instrument sends: one byte per address.
constexpr qint32 kLowestByte = 0;
constexpr qint32 kHighestByte = 255;

// The instrument addresses whose values are no bytes, in address order: the
// CSV file keeps such a value whole, BIN and HEX files its low byte.
QList<qint32> nonByteAddresses(const EepromImage& eepromImage);

inline EepromImage filledImage(qint32 value) {
    EepromImage result;
    result.fill(value);
    return result;
}

} // namespace image
