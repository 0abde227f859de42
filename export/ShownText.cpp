/*
 * Quotes the start of some bytes for a message, escaping those outside printable ASCII.
 */
#include "ShownText.h"

namespace image {

namespace {

// Long enough for a whole CSV header line.
constexpr qsizetype kMaxShownBytes = 60;

} // namespace

QString shownText(const QByteArray& bytes) {
    QString text = QStringLiteral("'");
    for (const char byte : bytes.left(kMaxShownBytes)) {
        // Where char is signed, a byte such as 0xE9 would be negative; through quint8 it becomes
        // \xE9.
        const auto code = static_cast<quint8>(byte);
        if (code >= 0x20 && code < 0x7F)
            text += QLatin1Char(byte);
        else
            text += QStringLiteral("\\x") +
                    QString::number(code, 16).toUpper().rightJustified(2, QLatin1Char('0'));
    }
    text += QLatin1Char('\'');
    if (bytes.size() > kMaxShownBytes)
        text += QStringLiteral("...");
    return text;
}

} // namespace image
