#pragma once

#include "ConsoleText.h"
#include "EepromImage.h"
#include "ExitCode.h"
#include "ImageFormat.h"

#include <QList>
#include <QString>

#include <optional>

namespace console {

enum class CompareBy {
    // BIN and HEX files hold only the low byte of each value.
    LowByte,
    // Two CSV files, or an instrument and a CSV file, hold the values whole.
    FullValue,
};

// Full values only when both sides keep them: an image from a CSV file or
// from the instrument.
CompareBy compareByFor(std::optional<image::ImageFormat> first,
                       std::optional<image::ImageFormat> second);

// An address where two images differ, with the values as compared.
struct Difference {
    qint32 address;
    qint32 first;
    qint32 second;
};

QList<Difference> imageDifferences(const image::EepromImage& first,
                                   const image::EepromImage& second, CompareBy by);

// Prints one line per difference on standard output ("F0A3: first 18,
// second 19", with the given names), then a summary line; returns
// ImagesDiffer or Success.
ExitCode reportDifferences(ConsoleText& text, const QList<Difference>& differences, CompareBy by,
                           const QString& firstName, const QString& secondName);

} // namespace console
