#include "FormatParsers.h"
#include "ShownText.h"
#include "TextLines.h"

#include <array>
#include <optional>

namespace image {

namespace {

// What is wrong with a line; nullopt when nothing is.
using Fault = std::optional<QString>;

// Byte count, two address bytes, record type and checksum.
constexpr int kRecordOverhead = 5;
constexpr quint8 kDataRecord = 0x00;
constexpr quint8 kEndRecord = 0x01;
constexpr quint8 kExtendedSegmentAddress = 0x02;
constexpr quint8 kExtendedLinearAddress = 0x04;

QString hexText(qint64 value, int digits) {
    return QString::number(value, 16).toUpper().rightJustified(digits, QLatin1Char('0'));
}

// An address as the file's offsets are written: four digits, eight beyond 16 bits.
QString addressText(qint64 address) {
    return hexText(address, address > 0xFFFF ? 8 : 4);
}

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

bool isBlank(const QByteArray& line) {
    for (const char c : line) {
        if (c != ' ' && c != '\t' && c != '\r')
            return false;
    }
    return true;
}

quint8 byteAt(const QByteArray& bytes, int index) {
    return static_cast<quint8>(bytes[index]);
}

// The bytes a record line stands for, its byte count and checksum verified.
Fault decodeRecord(const QByteArray& line, QByteArray& bytes) {
    if (line.isEmpty())
        return QStringLiteral("empty line where a record should be");
    if (line[0] != ':')
        return QStringLiteral("does not start with ':'");
    const QByteArray digits = line.mid(1);
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (!isHexDigit(digits[i]))
            return QStringLiteral("character %1, %2, is not a hex digit")
                .arg(i + 2)
                .arg(shownText(digits.mid(i, 1)));
    }
    if (digits.size() % 2 != 0)
        return QStringLiteral("odd number of hex digits (%1)").arg(digits.size());
    bytes = QByteArray::fromHex(digits);
    if (bytes.size() < kRecordOverhead)
        return QStringLiteral("record too short: %1 bytes, a record has at least %2")
            .arg(bytes.size())
            .arg(kRecordOverhead);
    const int dataLength = int(bytes.size()) - kRecordOverhead;
    if (byteAt(bytes, 0) != dataLength)
        return QStringLiteral("record length says %1 data bytes, the line holds %2")
            .arg(byteAt(bytes, 0))
            .arg(dataLength);
    uint sum = 0;
    for (int i = 0; i < bytes.size() - 1; ++i)
        sum += byteAt(bytes, i);
    const uint expected = (256u - (sum & 0xFFu)) & 0xFFu;
    const uint checksum = byteAt(bytes, int(bytes.size()) - 1);
    if (checksum != expected)
        return QStringLiteral("record checksum is %1, should be %2")
            .arg(hexText(checksum, 2), hexText(expected, 2));
    return std::nullopt;
}

// Collects the data records into the image, each byte at most once.
class HexImage {
public:
    // Takes a decoded record other than the end record.
    Fault take(const QByteArray& bytes, int lineNumber);
    // After the end record: every address must have been given.
    Fault missing() const;
    const EepromImage& eepromImage() const { return m_image; }

private:
    Fault takeData(const QByteArray& bytes, int lineNumber);

    // Added to every record's offset, as the last extended address record set it.
    qint64 m_base = 0;
    EepromImage m_image{};
    // The line that gave each address; 0 for none yet.
    std::array<int, kImageSize> m_lineOf{};
};

Fault HexImage::take(const QByteArray& bytes, int lineNumber) {
    const quint8 type = byteAt(bytes, 3);
    if (type == kDataRecord)
        return takeData(bytes, lineNumber);
    if (type != kExtendedSegmentAddress && type != kExtendedLinearAddress)
        return QStringLiteral("record type %1 is not allowed in an image (only 00 data, 01 end, "
                              "02 and 04 extended address)")
            .arg(hexText(type, 2));
    if (byteAt(bytes, 0) != 2)
        return QStringLiteral("extended address record holds %1 bytes, should hold 2")
            .arg(byteAt(bytes, 0));
    const qint64 value = byteAt(bytes, 4) * 256 + byteAt(bytes, 5);
    m_base = type == kExtendedSegmentAddress ? value * 16 : value * 65536;
    return std::nullopt;
}

Fault HexImage::takeData(const QByteArray& bytes, int lineNumber) {
    const qint64 start = m_base + byteAt(bytes, 1) * 256 + byteAt(bytes, 2);
    // No 16-bit wrap-around within a segment: where a reader that wraps and one that does not
    // would disagree, the byte lies outside the image for both.
    for (int i = 0; i < byteAt(bytes, 0); ++i) {
        const qint64 address = start + i;
        if (address >= kImageSize)
            return QStringLiteral("data at %1 lies outside the image (0000 to %2)")
                .arg(addressText(address), addressText(kImageSize - 1));
        const auto index = static_cast<int>(address);
        if (m_lineOf[index] != 0)
            return QStringLiteral("address %1 is given again (first on line %2)")
                .arg(addressText(address))
                .arg(m_lineOf[index]);
        m_lineOf[index] = lineNumber;
        m_image[index] = byteAt(bytes, 4 + i);
    }
    return std::nullopt;
}

Fault HexImage::missing() const {
    int count = 0;
    int first = -1;
    for (int k = 0; k < kImageSize; ++k) {
        if (m_lineOf[k] == 0) {
            ++count;
            if (first < 0)
                first = k;
        }
    }
    if (count == 0)
        return std::nullopt;
    if (count == 1)
        return QStringLiteral("no data for address %1").arg(addressText(first));
    return QStringLiteral("no data for address %1 and %2 more")
        .arg(addressText(first))
        .arg(count - 1);
}

} // namespace

ImageReadResult parseHexFile(const QByteArray& content) {
    HexImage hexImage;
    TextLines lines(content);
    while (lines.next()) {
        QByteArray bytes;
        if (const Fault fault = decodeRecord(lines.line(), bytes))
            return readFault(lines.number(), *fault);
        if (byteAt(bytes, 3) != kEndRecord) {
            if (const Fault fault = hexImage.take(bytes, lines.number()))
                return readFault(lines.number(), *fault);
            continue;
        }
        if (byteAt(bytes, 0) != 0)
            return readFault(lines.number(), QStringLiteral("end record holds data"));
        while (lines.next()) {
            if (!isBlank(lines.line()))
                return readFault(lines.number(), QStringLiteral("text after the end record"));
        }
        if (const Fault fault = hexImage.missing())
            return readFault(0, *fault);
        return {hexImage.eepromImage(), {}};
    }
    return readFault(0, QStringLiteral("no end record (:00000001FF)"));
}

} // namespace image
