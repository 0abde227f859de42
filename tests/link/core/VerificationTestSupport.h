#pragma once

#include "EepromImage.h"
#include "HostileBenches.h"

#include <QByteArray>
#include <QList>

namespace verificationtest {

inline std::size_t indexOf(qint32 address) {
    return static_cast<std::size_t>(address - image::kFirstAddress);
}

inline qint32 valueAt(const image::EepromImage& eepromImage, qint32 address) {
    return eepromImage[indexOf(address)];
}

inline image::EepromImage eepromImageOf(const QByteArray& bytes) {
    image::EepromImage result{};
    for (int i = 0; i < image::kImageSize; ++i)
        result[static_cast<std::size_t>(i)] = static_cast<quint8>(bytes[i]);
    return result;
}

// An erased EEPROM holding `value` at `address` alone.
inline image::EepromImage loneByte(qint32 address, qint32 value) {
    image::EepromImage result = image::filledImage(0xFF);
    result[indexOf(address)] = value;
    return result;
}

inline image::EepromImage alternatingImage() {
    return eepromImageOf(hostile::alternating());
}
// 0, 40 and 80, repeating.
inline image::EepromImage threeValuedImage() {
    return eepromImageOf(hostile::threeValued());
}
inline image::EepromImage randomImage() {
    return eepromImageOf(hostile::randomImage());
}
inline image::EepromImage mostlyErasedImage() {
    return eepromImageOf(hostile::mostlyErased());
}

struct NamedImage {
    const char* name;
    image::EepromImage image;
};

// The images a read is proven on: values that alternate, repeat in threes,
// look random, or are nearly all one.
inline QList<NamedImage> benchImages() {
    return {
        {"alternating", alternatingImage()},
        {"threeValued", threeValuedImage()},
        {"random", randomImage()},
        {"mostlyErased", mostlyErasedImage()},
    };
}

} // namespace verificationtest
