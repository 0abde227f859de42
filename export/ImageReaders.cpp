/*
 * Checks a file from the outside in: extension, kind, opening, size, emptiness, and finally the
 * content through the parser for its form. The first check that fails ends the read with an error
 * that names the file. Parsers build their errors with readFault, which leaves the file name
 * empty, and parseImage fills it in.
 */
#include "ImageReaders.h"

#include "FormatParsers.h"

#include <QFile>
#include <QFileInfo>

namespace image {

namespace {

ImageReadResult fileFault(const QString& file, const QString& what) {
    ImageReadResult result = readFault(0, what);
    result.error.file = file;
    return result;
}

} // namespace

QString ImageReadError::message() const {
    if (line > 0)
        return QStringLiteral("%1, line %2: %3").arg(file, QString::number(line), what);
    return QStringLiteral("%1: %2").arg(file, what);
}

ImageReadResult readFault(int line, const QString& what) {
    return {std::nullopt, {QString(), line, what}};
}

ImageReadResult parseImage(ImageFormat format, const QByteArray& content,
                           const QString& fileNameForMessages) {
    // The parsers count on at least one byte, so an empty file must stop here.
    if (content.isEmpty())
        return fileFault(fileNameForMessages, QStringLiteral("the file is empty"));
    ImageReadResult result;
    switch (format) {
    case ImageFormat::Bin:
        result = parseBinFile(content);
        break;
    case ImageFormat::Hex:
        result = parseHexFile(content);
        break;
    case ImageFormat::Csv:
        result = parseCsvFile(content);
        break;
    }
    if (!result.image)
        result.error.file = fileNameForMessages;
    return result;
}

ImageReadResult readImageFile(const QString& path) {
    const std::optional<ImageFormat> format = formatFromPath(path);
    if (!format)
        return fileFault(path, QStringLiteral("unknown file type, the name must end in .bin, "
                                              ".hex or .csv"));
    // A pipe would block the open until some program writes to it.
    const QFileInfo info(path);
    // A path that does not exist passes, so that the open below fails and supplies the reason.
    if (info.exists() && !info.isFile())
        return fileFault(path, QStringLiteral("not a file but a folder, device or pipe"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fileFault(path, QStringLiteral("cannot be opened: %1").arg(file.errorString()));
    // One byte beyond the limit tells a file at the limit from a larger one, without reading
    // the rest of a huge file.
    const QByteArray content = file.read(kMaxImageFileSize + 1);
    // Checked before the content is used: a failed read can return no bytes, which parseImage
    // would report as an empty file.
    if (file.error() != QFileDevice::NoError)
        return fileFault(path, QStringLiteral("cannot be read: %1").arg(file.errorString()));
    // A file of exactly 1048576 bytes goes on to the parser; one more byte is refused.
    if (content.size() > kMaxImageFileSize)
        return fileFault(path, QStringLiteral("larger than 1 MiB, far too large for an image"));
    return parseImage(*format, content, path);
}

} // namespace image
