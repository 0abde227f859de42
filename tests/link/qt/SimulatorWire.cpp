/*
 * Rebuilds raw bytes from a chunk log by reading the whole file, splitting it at line feeds and
 * unescaping what follows the first blank of each line. The waiting variant repeats that full read
 * until enough bytes are there, so it keeps no position in the file.
 */
#include "SimulatorWire.h"

#include "TestWaits.h"

#include <QFile>

namespace guitest {

namespace {

QByteArray unescape(const QByteArray& text) {
    QByteArray bytes;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            bytes += text[i];
            continue;
        }
        const char kind = text[++i];
        if (kind == 'r')
            bytes += '\r';
        else if (kind == 'n')
            bytes += '\n';
        else if (kind == 't')
            bytes += '\t';
        else if (kind == 'x' && i + 2 < text.size()) {
            // In the four characters \x41, i is 1 at the x, so 1 + 2 < 4 holds and mid(2, 2) gives
            // 41, the byte 0x41.
            bytes += static_cast<char>(text.mid(i + 1, 2).toInt(nullptr, 16));
            i += 2;
        } else
            bytes += kind;
    }
    return bytes;
}

} // namespace

QByteArray bytesInChunkLog(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const qsizetype blank = line.indexOf(' ');
        // The empty piece after a final line feed has no blank and adds nothing.
        if (blank >= 0)
            bytes += unescape(line.mid(blank + 1));
    }
    return bytes;
}

QByteArray bytesInChunkLogOfAtLeast(const QString& path, qsizetype size,
                                    std::chrono::milliseconds patience) {
    QByteArray bytes;
    waitUntil(
        [&] {
            bytes = bytesInChunkLog(path);
            return bytes.size() >= size;
        },
        patience);
    return bytes;
}

} // namespace guitest
