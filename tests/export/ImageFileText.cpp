/*
 * Makes images and file text for tests that read images back: hexFile cuts bytes into records
 * through hexRecord, while textLines and joinedLines turn CR LF text into lines and back, so that
 * single lines can be edited in between.
 */
#include "ImageFileText.h"

#include <algorithm>
#include <random>

image::EepromImage shuffledBytes(unsigned seed) {
    image::EepromImage result;
    for (int k = 0; k < image::kImageSize; ++k)
        result[k] = k % 256;
    // The generator starts from the seed on each call, so a second call with the same seed gives
    // the same image to compare with.
    std::shuffle(result.begin(), result.end(), std::mt19937(seed));
    return result;
}

QByteArray hexRecord(int address, int type, const QByteArray& data) {
    QByteArray bytes;
    bytes += static_cast<char>(data.size());
    bytes += static_cast<char>(address >> 8);
    bytes += static_cast<char>(address & 0xFF);
    bytes += static_cast<char>(type);
    bytes += data;
    quint8 sum = 0;
    for (const char byte : bytes)
        sum += static_cast<quint8>(byte);
    // Two's complement of the low byte of the sum: 0x641 leaves 0x41 and gives 0xBF, and a sum of
    // 0 gives 00.
    bytes += static_cast<char>(-sum & 0xFF);
    return ':' + bytes.toHex().toUpper();
}

QByteArray hexFile(const QByteArray& bytes, int recordLength) {
    QList<QByteArray> lines;
    // recordLength must lie between 1 and 255: with 0 the offset would never advance, and the
    // count is a single byte.
    for (int offset = 0; offset < bytes.size(); offset += recordLength)
        lines += hexRecord(offset, 0x00, bytes.mid(offset, recordLength));
    lines += ":00000001FF";
    return joinedLines(lines);
}

QList<QByteArray> textLines(const QByteArray& content) {
    QList<QByteArray> lines = content.split('\n');
    lines.removeLast(); // after the final CR LF
    for (QByteArray& line : lines)
        line.chop(1); // the CR
    return lines;
}

QByteArray joinedLines(const QList<QByteArray>& lines) {
    QByteArray content;
    for (const QByteArray& line : lines)
        content += line + "\r\n";
    return content;
}

QList<QByteArray> replacedLine(QList<QByteArray> lines, int number, const QByteArray& text) {
    lines[number - 1] = text;
    return lines;
}

QList<QByteArray> insertedLine(QList<QByteArray> lines, int number, const QByteArray& text) {
    lines.insert(number - 1, text);
    return lines;
}

QList<QByteArray> removedLine(QList<QByteArray> lines, int number) {
    lines.removeAt(number - 1);
    return lines;
}
