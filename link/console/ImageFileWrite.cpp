/*
 * Writes one image to a new file and turns the outcome into nothing or a CommandFailure whose
 * message opens with the path. The wording follows the format: CSV has its own texts for create
 * and write errors, while BIN and HEX share the system error's. Removal is reached only after this
 * write has created the file, so one that was there before is left alone.
 */
#include "ImageFileWrite.h"

#include "NewFileWrite.h"
#include "SaveErrorTexts.h"

#include <QFile>

namespace console {

namespace {

QString createFailureText(const QString& path, image::ImageFormat format, int systemError) {
    if (format == image::ImageFormat::Csv)
        return image::cannotCreateFileText(path, systemError);
    return image::ioErrorText(systemError);
}

QString writeFailureText(image::ImageFormat format, int systemError) {
    if (format == image::ImageFormat::Csv)
        return image::streamWriteErrorText(systemError);
    // A write that made no progress without a system error.
    if (systemError == 0)
        return image::kWritingDataErrorText;
    return image::ioErrorText(systemError);
}

// The file was created by this write, so removing it touches nobody else's.
QString removeIncomplete(const QString& path) {
    // One QFile serves both steps, because its errorString() then describes the failed remove().
    // Each text starts with a space, as it follows a finished sentence.
    QFile file(path);
    if (file.remove())
        return QStringLiteral(" The incomplete file was removed.");
    return QStringLiteral(" The incomplete file could not be removed: %1.")
        .arg(image::trimmedDescription(file.errorString()));
}

} // namespace

std::optional<CommandFailure> writeImageFile(const QString& path, image::ImageFormat format,
                                             const image::EepromImage& eepromImage) {
    const QString prefix = path + QStringLiteral(": ");
    const image::WriteResult result = image::writeNewFile(
        path, image::fileContent(format, eepromImage), image::WriteRequests::UntilDone);
    switch (result.status) {
    case image::WriteStatus::Written:
        return std::nullopt;
    case image::WriteStatus::AlreadyExists:
        return CommandFailure{ExitCode::FileExists, prefix + image::kFileExistsText};
    case image::WriteStatus::CreateFailed:
        return CommandFailure{
            ExitCode::SaveFailed,
            prefix + image::withFinalDot(createFailureText(path, format, result.systemError))};
    // In both cases the file exists but may lack data, so they share the ending that removes it.
    case image::WriteStatus::WriteFailed:
    case image::WriteStatus::CloseFailed:
        break;
    }
    // The cause was stored in result before the removal runs, so a failing remove() cannot replace
    // it.
    return CommandFailure{ExitCode::SaveFailed,
                          prefix +
                              image::withFinalDot(writeFailureText(format, result.systemError)) +
                              removeIncomplete(path)};
}

} // namespace console
