#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace sim {

// The instrument's EEPROM: 2048 bytes at instrument addresses 0xF000..0xF7FF.
constexpr int kImageSize = 2048;
constexpr int kImageBaseAddress = 0xF000;

// A pseudo-random image that depends only on `seed`.
QByteArray generateImage(quint64 seed);

// Reads a raw image file. Anything but exactly kImageSize bytes is refused,
// with the reason in `error` (when given).
std::optional<QByteArray> loadImageFile(const QString& path, QString* error = nullptr);

} // namespace sim
