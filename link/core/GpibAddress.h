#pragma once

#include <QtGlobal>

namespace gpib {

// The primary addresses a device on the bus can have.
constexpr qint32 kFirstAddress = 1;
constexpr qint32 kLastAddress = 30;

constexpr bool isPrimaryAddress(qint32 value) {
    return value >= kFirstAddress && value <= kLastAddress;
}

} // namespace gpib
