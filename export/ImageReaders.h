#pragma once

#include "EepromImage.h"
#include "ImageFormat.h"

#include <QByteArray>
#include <QString>

#include <optional>

// Reading back the three file forms. Strict where a lenient reading could change or lose a
// value; tolerant only of what another tool may change when it rewrites a file: line ends,
// the case of hex digits, record lengths and order, an extended address that keeps the data
// inside the image, the CSV byte-order mark.
namespace image {

// Files larger than this are refused before they are read: the largest image file, a CSV
// table of 11-character values, is about 26 KiB.
constexpr qint64 kMaxImageFileSize = 1024 * 1024;

// Why a file is not an image.
struct ImageReadError {
    QString file;
    // 1-based; 0 when the fault belongs to no single line (a BIN file's size, a missing byte).
    int line = 0;
    QString what;
    // One line: "<file>, line <n>: <what>", or "<file>: <what>" without a line.
    QString message() const;
};

// Either the image, or the error that explains why there is none.
struct ImageReadResult {
    std::optional<EepromImage> image;
    ImageReadError error;
};

// content is a whole file of the given form; fileNameForMessages names it in the error.
ImageReadResult parseImage(ImageFormat format, const QByteArray& content,
                           const QString& fileNameForMessages);

// The form comes from the extension. An unknown extension, a folder, device or pipe, a file
// that cannot be read and one larger than kMaxImageFileSize are errors too.
ImageReadResult readImageFile(const QString& path);

} // namespace image
