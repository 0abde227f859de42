/*
 * Lists the addresses whose value lies outside 0..255: 256 in entry 2 yields 0xF002, while 255 is
 * not listed.
 */
#include "EepromImage.h"

namespace image {

QList<qint32> nonByteAddresses(const EepromImage& eepromImage) {
    QList<qint32> addresses;
    for (int i = 0; i < kImageSize; ++i) {
        const qint32 value = eepromImage[static_cast<std::size_t>(i)];
        if (value < kLowestByte || value > kHighestByte)
            addresses.append(kFirstAddress + i);
    }
    return addresses;
}

} // namespace image
