/*
 * Compares two saved images, or converts one to another format. Both commands load images through
 * one helper that prints the reader's error and hands back nothing, which they turn into
 * NotAnImage. A conversion plans its output before it reads the source, so an unusable target name
 * ends it first.
 */
#include "FileCommands.h"

#include "ImageComparison.h"
#include "ImageReaders.h"
#include "OutputFiles.h"

namespace console {

namespace {

std::optional<image::EepromImage> readImage(ConsoleText& text, const QString& path) {
    image::ImageReadResult result = image::readImageFile(path);
    if (!result.image)
        text.note(result.error.message());
    return result.image;
}

} // namespace

ExitCode runCompare(ConsoleText& text, const ConsoleRequest& request) {
    const QString& firstPath = request.files.at(0);
    const QString& secondPath = request.files.at(1);
    // The second file is left unread when this one fails, so one run reports at most one
    // unreadable file.
    const std::optional<image::EepromImage> first = readImage(text, firstPath);
    if (!first)
        return ExitCode::NotAnImage;
    const std::optional<image::EepromImage> second = readImage(text, secondPath);
    if (!second)
        return ExitCode::NotAnImage;
    const CompareBy by =
        compareByFor(image::formatFromPath(firstPath), image::formatFromPath(secondPath));
    return reportDifferences(text, imageDifferences(*first, *second, by), by, firstPath,
                             secondPath);
}

ExitCode runConvert(ConsoleText& text, const ConsoleRequest& request) {
    // The plan gets one name, so without a failure it holds exactly one file and constFirst()
    // below is valid.
    const OutputPlan plan = planOutputFiles({request.files.at(1)});
    if (plan.failure) {
        text.note(plan.failure->message);
        return plan.failure->code;
    }
    const std::optional<image::EepromImage> source = readImage(text, request.files.at(0));
    if (!source)
        return ExitCode::NotAnImage;
    // A CSV file may hold values that are no bytes (999 where a read got
    // none): a BIN or HEX file can hold only their low bytes.
    if (plan.files.constFirst().format != image::ImageFormat::Csv)
        warnOfNonBytes(text, *source, plan.files);
    return writeOutputFiles(text, plan.files, *source).code;
}

} // namespace console
