/*
 * Opens a pseudo-terminal pair, keeps the master descriptor and remembers only the path of the
 * other end. The master is non-blocking, so sending and receiving return with what the kernel
 * could take or had ready. A descriptor of -1 marks a failed or closed terminal, on which both do
 * nothing.
 */
#include "PseudoTerminal.h"

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace guitest {

PseudoTerminal::PseudoTerminal() {
    int slave = -1;
    char name[256] = {};
    if (openpty(&m_master, &slave, name, nullptr, nullptr) != 0) {
        m_master = -1;
        return;
    }
    // Raw on the master's side too, so bytes pass unchanged both ways.
    termios settings{};
    if (tcgetattr(slave, &settings) == 0) {
        cfmakeraw(&settings);
        tcsetattr(slave, TCSANOW, &settings);
    }
    ::close(slave);
    fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
    m_slavePath = QString::fromLocal8Bit(name);
}

PseudoTerminal::~PseudoTerminal() {
    closeMaster();
}

void PseudoTerminal::send(const QByteArray& bytes) {
    qsizetype done = 0;
    while (m_master >= 0 && done < bytes.size()) {
        const ssize_t written =
            ::write(m_master, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        // A full buffer ends the loop too; the remaining bytes are not sent.
        if (written <= 0)
            break;
        done += written;
    }
}

QByteArray PseudoTerminal::takeReceived() {
    QByteArray result;
    char buffer[4096];
    while (m_master >= 0) {
        const ssize_t got = ::read(m_master, buffer, sizeof buffer);
        if (got <= 0)
            break;
        result.append(buffer, got);
    }
    return result;
}

void PseudoTerminal::closeMaster() {
    if (m_master >= 0)
        ::close(m_master);
    // Lets the destructor close again after a test has already hung up.
    m_master = -1;
}

} // namespace guitest
