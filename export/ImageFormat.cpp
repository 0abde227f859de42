/*
 * Picks a file form from a name's extension and hands an image to the writer of the chosen form.
 */
#include "ImageFormat.h"

#include "ImageFormats.h"

#include <QFileInfo>

namespace image {

std::optional<ImageFormat> formatFromPath(const QString& path) {
    // Only the part after the last dot counts: "a.bin.CSV" is Csv, and a name without a dot yields
    // an empty suffix that matches nothing.
    const QString extension = QFileInfo(path).suffix().toLower();
    if (extension == QLatin1String("bin"))
        return ImageFormat::Bin;
    if (extension == QLatin1String("hex"))
        return ImageFormat::Hex;
    if (extension == QLatin1String("csv"))
        return ImageFormat::Csv;
    return std::nullopt;
}

QByteArray fileContent(ImageFormat format, const EepromImage& eepromImage) {
    switch (format) {
    case ImageFormat::Bin:
        return ImageBytes(eepromImage);
    case ImageFormat::Hex:
        return hexFileContent(eepromImage);
    case ImageFormat::Csv:
        return csvFileContent(eepromImage);
    }
    return {};
}

} // namespace image
