#pragma once

#include <QString>

// The texts a failed save shows the user, built from the system's error numbers.
namespace image {

inline const QString kFileExistsText = QStringLiteral("File already exists. Cannot overwrite.");
inline const QString kCancelledText = QStringLiteral("Cancelled");
inline const QString kWritingDataErrorText = QStringLiteral("Writing data error...");
inline const QString kFileNotFoundText = QStringLiteral("File not found");
inline const QString kInvalidFilenameText = QStringLiteral("Invalid filename");
inline const QString kTooManyOpenFilesText = QStringLiteral("Too many open files");
inline const QString kAccessDeniedText = QStringLiteral("File access denied");

// The I/O error text for a system error number of this platform (errno, or GetLastError on
// Windows): "File not found", "Invalid filename", "Too many open files", "File access denied"
// or "I/O error N".
QString ioErrorText(int systemError);
// The same tables for each platform, both always built so that both can be checked anywhere.
QString posixIoErrorText(int errnoValue);
QString windowsIoErrorText(int windowsError);

// The system's own description of an error, trimmed (see trimmedDescription).
QString systemErrorDescription(int systemError);
// Drops trailing blanks, control characters and full stops, so that the error display's
// final "." does not double up ("Access is denied.\r\n" becomes "Access is denied").
QString trimmedDescription(QString description);

// The CSV writer's texts: "Cannot create file \"<path>\". <description>" and
// "Stream write error", plus ": <description>" when there is a system error.
QString cannotCreateFileText(const QString& path, int systemError);
QString streamWriteErrorText(int systemError);

// The error display adds "." when the text's last character comes after "." in the code
// table, so "File access denied" gets one and "... Cannot overwrite." does not.
QString withFinalDot(const QString& text);

} // namespace image
