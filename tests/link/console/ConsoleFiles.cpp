/*
 * Reads and creates the files of the console tests, and builds the bytes expected in them with the
 * program's own image code.
 */
#include "ConsoleFiles.h"

#include <QFile>

namespace consoletest {

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

bool makeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    return file.open(QIODevice::NewOnly) && file.write(content) == content.size();
}

image::EepromImage eepromImageOf(const QByteArray& bytes) {
    image::EepromImage values;
    // `bytes` must hold at least kImageSize bytes. The cast keeps 0xFF at 255 where char is
    // signed.
    for (int i = 0; i < image::kImageSize; ++i)
        values[static_cast<std::size_t>(i)] = static_cast<quint8>(bytes[i]);
    return values;
}

QByteArray imageFile(const QString& path, const image::EepromImage& eepromImage) {
    return image::fileContent(image::formatFromPath(path).value(), eepromImage);
}

} // namespace consoletest
