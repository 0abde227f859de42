/*
 * Takes a file of raw bytes as an image, one byte per value, and turns away any other size before
 * copying.
 */
#include "FormatParsers.h"

namespace image {

ImageReadResult parseBinFile(const QByteArray& content) {
    if (content.size() != kImageSize)
        return readFault(0, QStringLiteral("holds %1 bytes, should hold exactly %2")
                                .arg(content.size())
                                .arg(kImageSize));
    EepromImage eepromImage;
    // Through quint8 a byte of 0xFF becomes 255, not -1.
    for (int k = 0; k < kImageSize; ++k)
        eepromImage[k] = static_cast<quint8>(content[k]);
    return {eepromImage, {}};
}

} // namespace image
