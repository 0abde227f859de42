#pragma once

#include <QByteArray>
#include <QString>

namespace image {

// How a content is handed to the system.
enum class WriteRequests {
    // One request; a short count is no error here, the caller judges it by bytesWritten.
    Single,
    // Repeated until every byte is written.
    UntilDone,
};

// How far a write got. The file is always closed afterwards, whatever the status.
enum class WriteStatus {
    Written,
    // Something already had the name when the file was created: nothing was touched.
    AlreadyExists,
    CreateFailed,
    WriteFailed,
    // Everything was handed to the system, but putting it on the disk or closing failed.
    CloseFailed,
};

struct WriteResult {
    WriteStatus status = WriteStatus::Written;
    // The system's error number of the failure; 0 for a write that wrote nothing and no error.
    int systemError = 0;
    // What the system took: the count of the one request, or all of it once written.
    qint64 bytesWritten = 0;
};

// Creates path as a new file, writes content and closes it.
WriteResult writeNewFile(const QString& path, const QByteArray& content, WriteRequests requests);

} // namespace image
