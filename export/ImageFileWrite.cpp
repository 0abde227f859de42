/*
 * Turns an image into file bytes, has writeNewFile put them into a new file, and translates the
 * result into flags and a message. Outcomes where no file was created return directly. Those that
 * leave a partial or doubtful file go on to a shared ending, which deletes it and adds the result
 * of the deletion to the text.
 */
#include "ImageFileWrite.h"

#include "SaveErrorTexts.h"

#include <QFile>

namespace image {

namespace {

QString createFailureText(const QString& path, ImageFormat format, int systemError) {
    if (format == ImageFormat::Csv)
        return cannotCreateFileText(path, systemError);
    return ioErrorText(systemError);
}

QString writeFailureText(ImageFormat format, int systemError) {
    if (format == ImageFormat::Csv)
        return streamWriteErrorText(systemError);
    // A write that made no progress without a system error.
    if (systemError == 0)
        return kWritingDataErrorText;
    return ioErrorText(systemError);
}

QString removeIncomplete(const QString& path) {
    QFile file(path);
    if (file.remove())
        return QStringLiteral(" The incomplete file was removed.");
    return QStringLiteral(" The incomplete file could not be removed: %1.")
        .arg(trimmedDescription(file.errorString()));
}

} // namespace

WriteRequests saveButtonRequests(ImageFormat format) {
    return format == ImageFormat::Bin ? WriteRequests::Single : WriteRequests::UntilDone;
}

ImageFileWrite writeImageFile(const QString& path, ImageFormat format,
                              const EepromImage& eepromImage, WriteRequests requests) {
    const QByteArray content = fileContent(format, eepromImage);
    const WriteResult result = writeNewFile(path, content, requests);
    ImageFileWrite write;
    write.status = result.status;
    switch (result.status) {
    case WriteStatus::Written:
        // A single request can succeed with a short count: if 1000 of 2048 bytes were taken, the
        // status stays Written, but the file is still removed below.
        if (result.bytesWritten == content.size())
            return write;
        write.cutShortSilently = true;
        write.text = kWritingDataErrorText;
        break;
    case WriteStatus::AlreadyExists:
        // The name belongs to something this call did not create, so the removal below must not be
        // reached.
        write.whole = false;
        write.text = kFileExistsText;
        return write;
    case WriteStatus::CreateFailed:
        write.whole = false;
        write.text = withFinalDot(createFailureText(path, format, result.systemError));
        return write;
    case WriteStatus::WriteFailed:
    case WriteStatus::CloseFailed:
        write.text = withFinalDot(writeFailureText(format, result.systemError));
        break;
    }
    write.whole = false;
    write.text += removeIncomplete(path);
    return write;
}

} // namespace image
