/*
 * Opens the slave end raw and non-blocking and waits in poll() before each read, so that a silent
 * host cannot hang a test. A read that ends early, by time-out or hang-up, returns what has come
 * without reporting an error; the caller notices by comparing the bytes.
 */
#include "SlavePort.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

int remainingMs(Clock::time_point end) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

} // namespace

SlavePort::SlavePort(const QString& path) {
    m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_fd < 0)
        return;
    termios mode{};
    // Outside raw mode the terminal could echo the host's answers back to it and turn carriage
    // returns into line feeds.
    if (::tcgetattr(m_fd, &mode) == 0) {
        ::cfmakeraw(&mode);
        ::tcsetattr(m_fd, TCSANOW, &mode);
    }
}

SlavePort::~SlavePort() {
    close();
}

void SlavePort::close() {
    if (m_fd >= 0)
        ::close(m_fd);
    // Makes a second close(), such as the destructor's, do nothing.
    m_fd = -1;
}

bool SlavePort::write(const QByteArray& bytes) {
    // A partial write counts as a failure and is not continued.
    return ::write(m_fd, bytes.constData(), bytes.size()) == bytes.size();
}

QByteArray SlavePort::readUntil(const std::function<bool(const QByteArray&)>& enough) {
    QByteArray received;
    // One deadline for the whole call; arriving bytes do not extend it.
    const auto end = Clock::now() + kPatience;
    while (!enough(received)) {
        pollfd fd{m_fd, POLLIN, 0};
        if (::poll(&fd, 1, remainingMs(end)) <= 0 || (fd.revents & POLLIN) == 0)
            break;
        char buffer[65536];
        const auto count = ::read(m_fd, buffer, sizeof buffer);
        if (count <= 0)
            break;
        received.append(buffer, count);
    }
    return received;
}

QByteArray SlavePort::readLines(int count) {
    return readUntil([count](const QByteArray& bytes) { return bytes.count("\r\n") >= count; });
}

QByteArray SlavePort::readFor(std::chrono::milliseconds span) {
    QByteArray received;
    const auto end = Clock::now() + span;
    while (Clock::now() < end) {
        pollfd fd{m_fd, POLLIN, 0};
        // A time-out or an interrupted poll() goes back to the clock test above.
        if (::poll(&fd, 1, remainingMs(end)) <= 0)
            continue;
        if ((fd.revents & POLLIN) == 0)
            break;
        char buffer[4096];
        const auto count = ::read(m_fd, buffer, sizeof buffer);
        if (count > 0)
            received.append(buffer, count);
    }
    return received;
}

short SlavePort::waitForEvents() {
    pollfd fd{m_fd, POLLIN, 0};
    if (::poll(&fd, 1, static_cast<int>(std::chrono::milliseconds(kPatience).count())) <= 0)
        return 0;
    return fd.revents;
}
