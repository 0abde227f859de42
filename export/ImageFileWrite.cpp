#include "ImageFileWrite.h"

#include "SaveErrorTexts.h"

#include <QFile>

namespace image {

namespace {

// BIN goes to the system in one request, as the save button has always
// written it; the other forms are written until every byte is taken.
WriteRequests requestsFor(ImageFormat format) {
    return format == ImageFormat::Bin ? WriteRequests::Single : WriteRequests::UntilDone;
}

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

ImageFileWrite writeImageFile(const QString& path, ImageFormat format,
                              const EepromImage& eepromImage) {
    const QByteArray content = fileContent(format, eepromImage);
    const WriteResult result = writeNewFile(path, content, requestsFor(format));
    ImageFileWrite write;
    write.status = result.status;
    switch (result.status) {
    case WriteStatus::Written:
        if (result.bytesWritten == content.size())
            return write;
        write.cutShortSilently = true;
        write.text = kWritingDataErrorText;
        break;
    case WriteStatus::AlreadyExists:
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
