/*
 * Copies by length, not up to a terminator, so zero bytes inside a block survive.
 */
#include "BlockText.h"

QByteArray BlockText(const char* data, quint32 size) {
    QByteArray text;
    text.reserve(static_cast<qsizetype>(size));
    for (quint32 i = 0; i < size; ++i) {
        if (data[i] != '\r' && data[i] != '\n')
            text.append(data[i]);
    }
    return text;
}
