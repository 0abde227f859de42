/*
 * Supplies the simulated EEPROM's contents, either computed from a seed or read from a file; a
 * successful result from either route holds exactly kImageSize bytes.
 */
#include "SimImage.h"

#include "SplitMix64.h"

#include <QFile>

namespace sim {

QByteArray generateImage(quint64 seed) {
    QByteArray image(kImageSize, '\0');
    // The 2048 bytes take 256 outputs of 8 bytes each, so no output is cut short.
    SplitMix64(seed).fill(image.data(), image.size());
    return image;
}

std::optional<QByteArray> loadImageFile(const QString& path, QString* error) {
    auto fail = [error](const QString& why) -> std::optional<QByteArray> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot open %1: %2").arg(path, file.errorString()));
    // One byte more than an image, so an oversized file is told from a right one.
    const QByteArray bytes = file.read(kImageSize + 1);
    if (bytes.size() != kImageSize) {
        // The read stops at 2049 bytes, so an oversized file's real size is unknown here; a
        // 100-byte file is reported as "100".
        const QString size = bytes.size() > kImageSize
                                 ? QStringLiteral("more than %1").arg(kImageSize)
                                 : QString::number(bytes.size());
        return fail(QStringLiteral("%1 holds %2 bytes; an EEPROM image is exactly %3 bytes")
                        .arg(path, size)
                        .arg(kImageSize));
    }
    return bytes;
}

} // namespace sim
