/*
 * Turns system error numbers into the texts shown when a save fails. ioErrorText maps a number to
 * a few fixed phrases and shows the bare number for the rest. cannotCreateFileText and
 * streamWriteErrorText instead quote the system's own description, stripped of its ending so that
 * withFinalDot can close the whole message.
 */
#include "SaveErrorTexts.h"

#include <cerrno>

namespace image {

namespace {

// Windows' codes for the four errors that have a text of their own.
constexpr int kWindowsFileNotFound = 2;
constexpr int kWindowsPathNotFound = 3;
constexpr int kWindowsTooManyOpenFiles = 4;
constexpr int kWindowsAccessDenied = 5;

QString otherIoErrorText(int systemError) {
    return QStringLiteral("I/O error %1").arg(systemError);
}

} // namespace

QString posixIoErrorText(int errnoValue) {
    switch (errnoValue) {
    // Creating a file: a missing or non-folder part of the path, or a name too long, is the
    // path that cannot be found.
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
        return kInvalidFilenameText;
    case EMFILE:
    case ENFILE:
        return kTooManyOpenFilesText;
    case EACCES:
    case EPERM:
    case EROFS:
        return kAccessDeniedText;
    default:
        return otherIoErrorText(errnoValue);
    }
}

// Compiled on every platform, like its POSIX counterpart, so the codes come from the constants
// above and not from a Windows header.
QString windowsIoErrorText(int windowsError) {
    switch (windowsError) {
    case kWindowsFileNotFound:
        return kFileNotFoundText;
    case kWindowsPathNotFound:
        return kInvalidFilenameText;
    case kWindowsTooManyOpenFiles:
        return kTooManyOpenFilesText;
    case kWindowsAccessDenied:
        return kAccessDeniedText;
    default:
        return otherIoErrorText(windowsError);
    }
}

QString ioErrorText(int systemError) {
#ifdef Q_OS_WIN
    return windowsIoErrorText(systemError);
#else
    return posixIoErrorText(systemError);
#endif
}

QString trimmedDescription(QString description) {
    // Works from the end: "Access is denied.\r\n" loses the line feed, the carriage return and the
    // dot. A text of nothing but such characters ends up empty.
    while (!description.isEmpty()) {
        const QChar last = description.back();
        if (last.unicode() > u' ' && last != u'.' && last.category() != QChar::Other_Control)
            break;
        description.chop(1);
    }
    return description;
}

QString systemErrorDescription(int systemError) {
    return trimmedDescription(qt_error_string(systemError));
}

QString cannotCreateFileText(const QString& path, int systemError) {
    return QStringLiteral("Cannot create file \"%1\". %2")
        .arg(path, systemErrorDescription(systemError));
}

QString streamWriteErrorText(int systemError) {
    const QString text = QStringLiteral("Stream write error");
    // Zero stands for a write that made no progress without a system error, so there is nothing to
    // describe.
    if (systemError == 0)
        return text;
    return text + QStringLiteral(": ") + systemErrorDescription(systemError);
}

QString withFinalDot(const QString& text) {
    // Compares code points: "I/O error 13" ends in a digit and gets a dot, while a text ending in
    // '.', '!' or ')' stays as it is.
    if (!text.isEmpty() && text.back().unicode() > u'.')
        return text + u'.';
    return text;
}

} // namespace image
