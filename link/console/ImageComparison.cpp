/*
 * Compares two EEPROM images address by address and reports the outcome. The formats of the two
 * sides decide between low bytes and full values, and the caller must pass that choice to both the
 * search and the report, which only names it in its summary. Differences are listed in ascending
 * address order, and an empty list is what yields Success.
 */
#include "ImageComparison.h"

#include "AddressText.h"

namespace console {

namespace {

// The cast keeps the value modulo 256: 999 becomes 231, and -1 becomes 255.
qint32 lowByte(qint32 value) {
    return static_cast<quint8>(value);
}

QString comparedText(CompareBy by) {
    return by == CompareBy::LowByte ? QStringLiteral("low bytes") : QStringLiteral("full values");
}

} // namespace

CompareBy compareByFor(std::optional<image::ImageFormat> first,
                       std::optional<image::ImageFormat> second) {
    // No format, which runVerify passes for the instrument, counts as keeping full values.
    const auto keepsValues = [](std::optional<image::ImageFormat> format) {
        return !format || *format == image::ImageFormat::Csv;
    };
    return keepsValues(first) && keepsValues(second) ? CompareBy::FullValue : CompareBy::LowByte;
}

QList<Difference> imageDifferences(const image::EepromImage& first,
                                   const image::EepromImage& second, CompareBy by) {
    QList<Difference> differences;
    for (std::size_t i = 0; i < first.size(); ++i) {
        qint32 a = first[i];
        qint32 b = second[i];
        // Both sides are narrowed before the test, so a CSV value of 256 equals a BIN byte of 0,
        // and a difference carries the narrowed values.
        if (by == CompareBy::LowByte) {
            a = lowByte(a);
            b = lowByte(b);
        }
        if (a != b)
            differences.append({image::kFirstAddress + static_cast<qint32>(i), a, b});
    }
    return differences;
}

ExitCode reportDifferences(ConsoleText& text, const QList<Difference>& differences, CompareBy by,
                           const QString& firstName, const QString& secondName) {
    for (const Difference& difference : differences)
        text.result(QStringLiteral("%1: %2 %3, %4 %5")
                        .arg(image::addressText(difference.address), firstName)
                        .arg(difference.first)
                        .arg(secondName)
                        .arg(difference.second));
    if (differences.isEmpty()) {
        text.result(QStringLiteral("Equal: all %1 addresses alike (%2 compared).")
                        .arg(image::kImageSize)
                        .arg(comparedText(by)));
        return ExitCode::Success;
    }
    text.result(QStringLiteral("%1 of %2 addresses differ (%3 compared).")
                    .arg(differences.size())
                    .arg(image::kImageSize)
                    .arg(comparedText(by)));
    return ExitCode::ImagesDiffer;
}

} // namespace console
