/*
 * Turns recorded output into lines for the tests; no bytes at all give an empty list.
 */
#include "RecordingStreams.h"

namespace consoletest {

QStringList RecordingStreams::lines(const QByteArray& bytes) {
    QStringList result = QString::fromLocal8Bit(bytes).split(QLatin1Char('\n'));
    if (!result.isEmpty() && result.last().isEmpty())
        result.removeLast();
    return result;
}

} // namespace consoletest
