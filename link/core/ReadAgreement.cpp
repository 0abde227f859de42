/*
 * Collects the values read at each address and tells which addresses still need reading. The first
 * read seeds every list, later reads append to them, and an address settles once its newest value
 * matches an earlier one.
 */
#include "ReadAgreement.h"

namespace verification {

namespace {

std::size_t indexOf(qint32 address) {
    return static_cast<std::size_t>(address - image::kFirstAddress);
}

QList<qint32> everyAddress() {
    QList<qint32> addresses;
    for (qint32 address = image::kFirstAddress; address < image::kEndAddress; ++address)
        addresses.append(address);
    return addresses;
}

// `indexOf` finds the first occurrence: 5, 7, 5 gives 0, below the last index 2, so it is settled;
// 5, 5, 7 gives 2 and is not, although two reads agreed.
bool settled(const QList<qint32>& values) {
    return values.size() > 1 && values.indexOf(values.last()) < values.size() - 1;
}

} // namespace

ReadAgreement::ReadAgreement(const image::EepromImage& firstRead)
    : ReadAgreement(firstRead, everyAddress()) {}

// Seeds addresses outside `inQuestion` too, so that no list is empty when `image` takes its last
// value.
ReadAgreement::ReadAgreement(const image::EepromImage& firstRead, const QList<qint32>& inQuestion) {
    for (std::size_t i = 0; i < m_values.size(); ++i)
        m_values[i].append(firstRead[i]);
    for (qint32 address : inQuestion)
        m_inQuestion[indexOf(address)] = true;
}

// Pairs by position and stops at the shorter list, so addresses without a value gain no read.
void ReadAgreement::addRead(const QList<qint32>& addresses, const QList<qint32>& values) {
    for (qsizetype i = 0; i < addresses.size() && i < values.size(); ++i)
        m_values[indexOf(addresses[i])].append(values[i]);
}

QList<qint32> ReadAgreement::unsettled() const {
    QList<qint32> addresses;
    for (qint32 address = image::kFirstAddress; address < image::kEndAddress; ++address) {
        if (m_inQuestion[indexOf(address)] && !settled(m_values[indexOf(address)]))
            addresses.append(address);
    }
    return addresses;
}

const QList<qint32>& ReadAgreement::valuesOf(qint32 address) const {
    return m_values[indexOf(address)];
}

image::EepromImage ReadAgreement::image() const {
    image::EepromImage newest;
    for (std::size_t i = 0; i < m_values.size(); ++i)
        newest[i] = m_values[i].last();
    return newest;
}

} // namespace verification
