#pragma once

#include "EepromImage.h"

#include <QList>

#include <array>

namespace verification {

// The values each address gave over several reads. An address is settled once
// its newest value equals one it gave before; that value is its value. Every
// value seen is kept, so that an address that never settles can be shown.
class ReadAgreement {
public:
    // Every address is in question.
    explicit ReadAgreement(const image::EepromImage& firstRead);
    // Only `inQuestion` must settle; the others stand by their first value.
    ReadAgreement(const image::EepromImage& firstRead, const QList<qint32>& inQuestion);

    // A further read gave values[i] at addresses[i].
    void addRead(const QList<qint32>& addresses, const QList<qint32>& values);

    // The addresses not settled yet, in address order.
    QList<qint32> unsettled() const;
    // Every value `address` gave, oldest first.
    const QList<qint32>& valuesOf(qint32 address) const;
    // The newest value of every address: once nothing is unsettled, the image
    // every address agreed on.
    image::EepromImage image() const;

private:
    std::array<QList<qint32>, image::kImageSize> m_values;
    std::array<bool, image::kImageSize> m_inQuestion{};
};

} // namespace verification
