#pragma once

#include <QByteArray>
#include <QString>

namespace image {

// A file that is only ever created new: if anything already has the name (a file, a folder,
// a link, even one that leads nowhere) the creation fails, so nothing is ever overwritten or
// written through a link, not even a file that appeared after the caller looked. Keeps the
// system's error number (errno, or GetLastError on Windows) of the last failure.
class ExclusiveFile {
public:
    ExclusiveFile() = default;
    // Closes a file still open, without reporting: call close() to learn whether it worked.
    ~ExclusiveFile();
    ExclusiveFile(const ExclusiveFile&) = delete;
    ExclusiveFile& operator=(const ExclusiveFile&) = delete;

    bool create(const QString& path);
    // One write request: the count the system wrote, which may be short, or -1 on an error.
    qint64 writeOnce(const char* data, qint64 size);
    // Repeats write requests until every byte is written. Fails on an error, and on a request
    // that writes nothing, which the system reports as no error (lastError() is 0 then).
    bool writeAll(const QByteArray& bytes);
    // Puts the data on the disk, then closes; the file is closed afterwards even on failure.
    bool close();

    bool isOpen() const { return m_open; }
    int lastError() const { return m_lastError; }
    // The last failure was the creation meeting a name already taken.
    bool lastErrorIsAlreadyExists() const;

private:
    bool m_open = false;
#ifdef Q_OS_WIN
    void* m_handle = nullptr;
#else
    int m_fd = -1;
#endif
    int m_lastError = 0;
};

} // namespace image
