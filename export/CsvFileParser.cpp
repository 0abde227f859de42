/*
 * Reads an image from a CSV table with a fixed header and sixteen values to a row. The lines are
 * taken strictly in order, and each row must name the address its position calls for, so a
 * missing, doubled or moved row is noticed at once. The first fault ends the parsing and is
 * returned with its line number; the image is handed out only when the last row has been taken and
 * nothing follows it.
 */
#include "FormatParsers.h"
#include "ShownText.h"
#include "TextLines.h"

#include <QList>

#include <limits>
#include <optional>

namespace image {

namespace {

// What is wrong with a row; nullopt when nothing is.
using Fault = std::optional<QString>;

constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
constexpr char kHeader[] = "Adr.Dec,Adr.Hex,0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15";
constexpr int kValuesPerRow = 16;
// Whole rows only: the image size has to be a multiple of 16, or the last values would have no
// row.
constexpr int kRows = kImageSize / kValuesPerRow;
// The two address fields, then the values.
constexpr int kFieldsPerRow = 2 + kValuesPerRow;

QString hexAddress(qint32 address) {
    return QString::number(address, 16).toUpper();
}

// An optional '-' and at least one digit, nothing else: no blanks, no '+', no decimal point.
bool isWholeNumber(const QByteArray& field) {
    // A lone '-' and an empty field both end where the digits should begin, and are refused by the
    // size check.
    const qsizetype first = field.startsWith('-') ? 1 : 0;
    if (field.size() == first)
        return false;
    for (qsizetype i = first; i < field.size(); ++i) {
        if (field[i] < '0' || field[i] > '9')
            return false;
    }
    return true;
}

// The field as a signed 32-bit value; nullopt for anything else.
std::optional<qint32> int32Value(const QByteArray& field) {
    if (!isWholeNumber(field))
        return std::nullopt;
    bool fits = false;
    const qlonglong value = field.toLongLong(&fits);
    // `fits` covers numbers too long for 64 bits; the comparisons catch the rest, such as
    // 2147483648, one above the largest 32-bit value.
    if (!fits || value < std::numeric_limits<qint32>::min() ||
        value > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return static_cast<qint32>(value);
}

// The address fields must name this row's first address; the values go into the image.
Fault takeRow(const QByteArray& line, int row, EepromImage& eepromImage) {
    // Eighteen fields have seventeen commas. Checking this first makes the fixed indexes into
    // `fields` below valid.
    if (line.count(',') != kFieldsPerRow - 1)
        return QStringLiteral("row has %1 fields, should have %2")
            .arg(line.count(',') + 1)
            .arg(kFieldsPerRow);
    const QList<QByteArray> fields = line.split(',');
    // Row 3 starts 48 above the first address.
    const qint32 address = kFirstAddress + row * kValuesPerRow;
    // Compared as text, so leading zeros or blanks around the number are faults too.
    if (fields[0] != QByteArray::number(address))
        return QStringLiteral("row starts at %1, should start at %2 (a row missing, doubled or "
                              "out of order)")
            .arg(shownText(fields[0]), QString::number(address));
    // The file's digits are raised to capitals first, so either case is accepted.
    if (QString::fromLatin1(fields[1]).toUpper() != hexAddress(address))
        return QStringLiteral("hex address is %1, should be %2")
            .arg(shownText(fields[1]), hexAddress(address));
    for (int column = 0; column < kValuesPerRow; ++column) {
        const QByteArray& field = fields[2 + column];
        const std::optional<qint32> value = int32Value(field);
        // The field is checked a second time only to word the message: digits that were refused
        // must be out of range.
        if (!value)
            return QStringLiteral("value %1 for %2 is %3")
                .arg(shownText(field), hexAddress(address + column),
                     isWholeNumber(field) ? QStringLiteral("outside the 32-bit range")
                                          : QStringLiteral("not a whole number"));
        // Values are stored as they are read, so a fault further on leaves the image partly
        // filled; parseCsvFile() then returns the fault and not the image.
        eepromImage[row * kValuesPerRow + column] = *value;
    }
    return std::nullopt;
}

} // namespace

// The mark is three bytes long, hence mid(3).
ImageReadResult parseCsvFile(const QByteArray& content) {
    // Spreadsheets that save the table again may drop the mark; it carries no value.
    TextLines lines(content.startsWith(kByteOrderMark) ? content.mid(3) : content);
    if (!lines.next())
        return readFault(1, QStringLiteral("file ends before the header"));
    if (lines.line() != kHeader)
        return readFault(1, QStringLiteral("header is %1, should be '%2'")
                                .arg(shownText(lines.line()), QLatin1String(kHeader)));
    EepromImage eepromImage;
    for (int row = 0; row < kRows; ++row) {
        // The fault is put on the line after the last one read, where the row was expected.
        if (!lines.next())
            return readFault(lines.number() + 1,
                             QStringLiteral("file ends before the row for %1")
                                 .arg(hexAddress(kFirstAddress + row * kValuesPerRow)));
        if (const Fault fault = takeRow(lines.line(), row, eepromImage))
            return readFault(lines.number(), *fault);
    }
    // Any further line is a fault, since the image is already full.
    if (lines.next())
        return readFault(lines.number(), QStringLiteral("more lines after the last row (%1)")
                                             .arg(hexAddress(kEndAddress - kValuesPerRow)));
    return {eepromImage, {}};
}

} // namespace image
