#pragma once

#include "ImageReaders.h"

#include <QByteArray>
#include <QString>

// The parsers behind parseImage, one per form. They take a file that is not empty and leave
// the file name of an error to parseImage.
namespace image {

// A failed read: line is 0 when the fault belongs to no single line.
ImageReadResult readFault(int line, const QString& what);

ImageReadResult parseBinFile(const QByteArray& content);
ImageReadResult parseHexFile(const QByteArray& content);
ImageReadResult parseCsvFile(const QByteArray& content);

} // namespace image
