#include "ExclusiveFile.h"

#include <QtGlobal>

#ifdef Q_OS_WIN
#include <QDir>
#include <windows.h>
#else
#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

#include <limits>

namespace image {

bool ExclusiveFile::writeAll(const QByteArray& bytes) {
    const char* data = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const qint64 written = writeOnce(data, left);
        if (written < 0)
            return false;
        if (written == 0) {
            m_lastError = 0;
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

#ifdef Q_OS_WIN

ExclusiveFile::~ExclusiveFile() {
    if (m_open)
        CloseHandle(m_handle);
}

bool ExclusiveFile::create(const QString& path) {
    const std::wstring nativePath = QDir::toNativeSeparators(path).toStdWString();
    // No sharing while it is written: nobody else writes into it meanwhile.
    HANDLE handle = CreateFileW(nativePath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        m_lastError = static_cast<int>(GetLastError());
        return false;
    }
    m_handle = handle;
    m_open = true;
    return true;
}

qint64 ExclusiveFile::writeOnce(const char* data, qint64 size) {
    const DWORD request = static_cast<DWORD>(qMin<qint64>(size, MAXDWORD));
    DWORD written = 0;
    if (!WriteFile(m_handle, data, request, &written, nullptr)) {
        m_lastError = static_cast<int>(GetLastError());
        return -1;
    }
    return written;
}

bool ExclusiveFile::close() {
    if (!m_open)
        return true;
    bool ok = true;
    if (!FlushFileBuffers(m_handle)) {
        m_lastError = static_cast<int>(GetLastError());
        ok = false;
    }
    if (!CloseHandle(m_handle) && ok) {
        m_lastError = static_cast<int>(GetLastError());
        ok = false;
    }
    m_open = false;
    m_handle = nullptr;
    return ok;
}

bool ExclusiveFile::lastErrorIsAlreadyExists() const {
    return m_lastError == ERROR_FILE_EXISTS || m_lastError == ERROR_ALREADY_EXISTS;
}

#else

ExclusiveFile::~ExclusiveFile() {
    if (m_open)
        ::close(m_fd);
}

bool ExclusiveFile::create(const QString& path) {
    // O_EXCL also refuses a link, even one that leads nowhere: the file is always a new one.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        m_lastError = errno;
        return false;
    }
    m_fd = fd;
    m_open = true;
    return true;
}

qint64 ExclusiveFile::writeOnce(const char* data, qint64 size) {
    const size_t request =
        static_cast<size_t>(qMin<qint64>(size, std::numeric_limits<ssize_t>::max()));
    ssize_t written;
    do {
        written = ::write(m_fd, data, request);
    } while (written < 0 && errno == EINTR);
    if (written < 0) {
        m_lastError = errno;
        return -1;
    }
    return written;
}

bool ExclusiveFile::close() {
    if (!m_open)
        return true;
    bool ok = true;
    // A full disk or a lost network share can show only here; a file system that cannot
    // sync at all (EINVAL) is no failure of this file.
    if (::fsync(m_fd) != 0 && errno != EINVAL) {
        m_lastError = errno;
        ok = false;
    }
    // Linux releases the descriptor even when close reports EINTR: never close it twice.
    if (::close(m_fd) != 0 && errno != EINTR && ok) {
        m_lastError = errno;
        ok = false;
    }
    m_open = false;
    m_fd = -1;
    return ok;
}

bool ExclusiveFile::lastErrorIsAlreadyExists() const {
    return m_lastError == EEXIST;
}

#endif

} // namespace image
