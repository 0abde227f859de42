/*
 * Builds the complete bytes of each file form in memory. The HEX writer starts from the byte view
 * that is also the BIN file, so those two keep only the low byte of an entry, while the CSV writer
 * prints the full values. Both text writers emit rows of 16, which relies on kImageSize being a
 * multiple of 16.
 */
#include "ImageFormats.h"

namespace image {

namespace {

constexpr int kValuesPerLine = 16;
constexpr char kLineBreak[] = "\r\n";
constexpr char kHexEndRecord[] = ":00000001FF";
constexpr char kCsvByteOrderMark[] = "\xEF\xBB\xBF";
constexpr char kCsvHeader[] = "Adr.Dec,Adr.Hex,0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15";

void appendHex(QByteArray& text, uint value, int digits) {
    text += QByteArray::number(value, 16).toUpper().rightJustified(digits, '0');
}

} // namespace

QByteArray ImageBytes(const EepromImage& eepromImage) {
    QByteArray bytes(kImageSize, '\0');
    // An entry of -1 becomes FF, and 300 (hex 12C) becomes 2C.
    for (int k = 0; k < kImageSize; ++k)
        bytes[k] = static_cast<char>(static_cast<quint32>(eepromImage[k]) & 0xFFu);
    return bytes;
}

QByteArray hexFileContent(const EepromImage& eepromImage) {
    const QByteArray bytes = ImageBytes(eepromImage);
    QByteArray text;
    text.reserve(kHexFileSize);
    for (int offset = 0; offset < kImageSize; offset += kValuesPerLine) {
        const uint address = static_cast<uint>(offset);
        // The checksum covers the count and both address bytes too; the record type 00 adds
        // nothing.
        uint sum = kValuesPerLine + (address >> 8) + (address & 0xFFu);
        text += ':';
        appendHex(text, kValuesPerLine, 2);
        appendHex(text, address, 4);
        text += "00";
        for (int k = offset; k < offset + kValuesPerLine; ++k) {
            const uint byte = static_cast<quint8>(bytes[k]);
            appendHex(text, byte, 2);
            sum += byte;
        }
        // Sixteen FF bytes at offset 0010 give 16 + 0 + 16 + 4080 = 4112, hex 1010, so the
        // checksum is F0. The outer mask turns 256 into 00 when the sum's low byte is zero.
        appendHex(text, (256u - (sum & 0xFFu)) & 0xFFu, 2);
        text += kLineBreak;
    }
    text += kHexEndRecord;
    text += kLineBreak;
    return text;
}

QByteArray csvFileContent(const EepromImage& eepromImage) {
    QByteArray text(kCsvByteOrderMark);
    text += kCsvHeader;
    text += kLineBreak;
    for (int first = 0; first < kImageSize; first += kValuesPerLine) {
        const uint address = static_cast<uint>(kFirstAddress + first);
        text += QByteArray::number(address);
        text += ',';
        appendHex(text, address, 4);
        for (int k = first; k < first + kValuesPerLine; ++k) {
            text += ',';
            text += QByteArray::number(eepromImage[k]);
        }
        text += kLineBreak;
    }
    return text;
}

} // namespace image
