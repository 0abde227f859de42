/*
 * Parses fuzz input as an image file of the given form and aborts on the first broken expectation,
 * with a line on stderr saying which. Input that does not parse only has its error checked. Input
 * that parses is written out, parsed again and compared with the first image.
 */
#include "ImageReadBack.h"

#include "ImageReaders.h"

#include <cstdio>
#include <cstdlib>

namespace {

const QString kFileName = QStringLiteral("fuzz.file");

void check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "%s\n", what);
        std::abort();
    }
}

// Characters below 0x20, line breaks and tabs among them, and DEL make the text fail; an empty
// text passes.
bool isOneLine(const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    }
    return true;
}

void checkError(const image::ImageReadError& error, const QByteArray& content) {
    check(error.file == kFileName, "the error does not name the file");
    check(!error.what.isEmpty(), "the error says nothing");
    // A fault may be placed on the line just past the last one: the row that should be there.
    check(error.line >= 0 && error.line <= content.count('\n') + 2,
          "the error's line is not in the file");
    check(error.message().startsWith(kFileName), "the message does not start with the file");
    check(isOneLine(error.message()), "the message is not one line of text");
}

} // namespace

int checkImageReadBack(image::ImageFormat format, const std::uint8_t* data, std::size_t size) {
    const QByteArray content(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const image::ImageReadResult read = image::parseImage(format, content, kFileName);
    if (!read.image) {
        checkError(read.error, content);
        return 0;
    }
    const QByteArray written = image::fileContent(format, *read.image);
    const image::ImageReadResult again = image::parseImage(format, written, kFileName);
    check(again.image.has_value(), "our own file of the image does not read");
    check(*again.image == *read.image, "our own file of the image reads as another image");
    // Only BIN is compared byte for byte; for HEX and CSV it is enough that the image survives.
    if (format == image::ImageFormat::Bin)
        check(written == content, "a BIN file written again differs from the one read");
    // CSV is left out, as its values are held as qint32 and are not bounded to a byte here.
    if (format != image::ImageFormat::Csv) {
        for (const qint32 value : *read.image)
            check(value >= 0 && value <= 255, "a BIN or HEX file gave a value beyond a byte");
    }
    return 0;
}
