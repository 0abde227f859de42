#pragma once

#include "EepromImage.h"

#include <QByteArray>

// The three file forms of the image, as pure functions: image in, file bytes out.
namespace image {

// The BIN file is the byte view itself: 2048 bytes, nothing around them.
constexpr int kBinFileSize = kImageSize;
// 128 records of 43 characters plus CR LF, then ":00000001FF" plus CR LF.
constexpr int kHexFileSize = 128 * (43 + 2) + 11 + 2;

// The low byte of each entry, in index order (two's complement for negative values).
QByteArray ImageBytes(const EepromImage& eepromImage);

// Intel HEX: 16-byte data records at offsets 0x0000..0x07F0, upper case, CR LF, end record.
QByteArray hexFileContent(const EepromImage& eepromImage);

// UTF-8 with BOM: the header line, then per 16 entries the address in decimal and hex and the
// full signed values; every line ends in CR LF.
QByteArray csvFileContent(const EepromImage& eepromImage);

} // namespace image
