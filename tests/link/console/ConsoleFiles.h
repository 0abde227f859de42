#pragma once

#include "EepromImage.h"
#include "ImageFormat.h"

#include <QByteArray>
#include <QString>

namespace consoletest {

// The whole content of a file; empty when it cannot be read.
QByteArray fileBytes(const QString& path);
// Writes `content` to a new file; false when it could not.
bool makeFile(const QString& path, const QByteArray& content);
// The values the program reads from an instrument whose EEPROM holds `bytes`.
image::EepromImage eepromImageOf(const QByteArray& bytes);
// The file the program writes for the image in the form of `path`'s extension.
QByteArray imageFile(const QString& path, const image::EepromImage& eepromImage);

} // namespace consoletest
