#pragma once

#include "EepromImage.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace image {

// The three file forms, named where a caller picks one by a file's name.
enum class ImageFormat { Bin, Hex, Csv };

// By the extension .bin, .hex or .csv, in any case; nullopt for any other name.
std::optional<ImageFormat> formatFromPath(const QString& path);

// The whole file the writer of that form makes for the image.
QByteArray fileContent(ImageFormat format, const EepromImage& eepromImage);

} // namespace image
