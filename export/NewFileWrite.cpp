/*
 * Creates, writes and closes one new file through ExclusiveFile, stopping at the first step that
 * fails and recording that step with its error number. A file left by a failed write or close is
 * not removed here; that is up to the caller.
 */
#include "NewFileWrite.h"

#include "ExclusiveFile.h"

namespace image {

WriteResult writeNewFile(const QString& path, const QByteArray& content, WriteRequests requests) {
    WriteResult result;
    ExclusiveFile file;
    if (!file.create(path)) {
        result.status = file.lastErrorIsAlreadyExists() ? WriteStatus::AlreadyExists
                                                        : WriteStatus::CreateFailed;
        result.systemError = file.lastError();
        return result;
    }

    bool written = false;
    if (requests == WriteRequests::Single) {
        result.bytesWritten = file.writeOnce(content.constData(), content.size());
        // A short count, even 0, still passes as written.
        written = result.bytesWritten >= 0;
        if (!written)
            result.bytesWritten = 0;
    } else {
        written = file.writeAll(content);
        result.bytesWritten = written ? content.size() : 0;
    }
    if (!written) {
        result.status = WriteStatus::WriteFailed;
        // Read before close(), which may overwrite the number with an error of its own.
        result.systemError = file.lastError();
        // The write's failure is the one to report; the file is closed all the same.
        file.close();
        return result;
    }

    if (!file.close()) {
        result.status = WriteStatus::CloseFailed;
        result.systemError = file.lastError();
    }
    return result;
}

} // namespace image
