#pragma once

#include "SimImage.h"

#include <QByteArray>

// An EEPROM image whose every byte is the low byte of its offset (0xF005
// holds 5), so that a reply shows which address it came from.
inline QByteArray countingImage() {
    QByteArray image(sim::kImageSize, '\0');
    for (int i = 0; i < image.size(); ++i)
        image[i] = char(i & 0xff);
    return image;
}
