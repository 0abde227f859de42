/*
 * Sorts one line of adapter text by the fixed phrases in it and pulls the primary addresses out of
 * a listener list. Phrases are matched anywhere in the line, so text in front does not hide them.
 * Nothing is kept between calls, so they can come in any order.
 */
#include "AdapterReplies.h"

#include "GpibAddress.h"
#include "TryParseInteger.h"

namespace adapter {

namespace {
const QByteArray kAdapterName = QByteArrayLiteral("AR488 GPIB");
} // namespace

QByteArray adapterLine(const QByteArray& answer) {
    const qsizetype name = answer.indexOf(kAdapterName);
    // Text without the name comes back whole, only trimmed.
    return answer.mid(name < 0 ? 0 : name).trimmed();
}

bool namesAdapter(const QByteArray& text) {
    return text.contains(kAdapterName);
}

bool namesPrologix(const QByteArray& text) {
    const QByteArray lower = text.toLower();
    return lower.contains("prologix") || lower.contains("gpib-usb");
}

SearchAnswer searchAnswer(const QByteArray& text) {
    if (text.contains("Transmit failed"))
        return SearchAnswer::TransmitFailed;
    if (text.contains("Missing parameter"))
        return SearchAnswer::MissingParameter;
    if (text.contains("Unrecognized command"))
        return SearchAnswer::Unrecognized;
    return SearchAnswer::Other;
}

std::optional<QList<qint32>> listenerList(const QByteArray& line) {
    QList<qint32> addresses;
    if (line.trimmed().isEmpty())
        return addresses;
    for (const QByteArray& item : line.split(',')) {
        // A secondary address after the colon says nothing about who listens.
        const std::optional<qint32> primary = TryParseInteger(item.split(':').first().trimmed());
        // One bad item voids the whole line: "6,31" gives nothing rather than 6, as 31 is above
        // the last primary address.
        if (!primary || !gpib::isPrimaryAddress(*primary))
            return std::nullopt;
        // "6:96,6:97,12" gives 6 and 12.
        if (!addresses.contains(*primary))
            addresses.append(*primary);
    }
    return addresses;
}

} // namespace adapter
