#include "PtyHost.h"

#include <algorithm>
#include <climits>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace sim {

namespace {

// With no slave fd open, poll() on the master reports POLLHUP at once, again
// and again; this is how often to look whether the program has opened the
// port meanwhile, instead of spinning.
constexpr std::chrono::milliseconds kHangupRecheck{10};
// Between the last answer and the line's end when the adapter vanishes after
// a number of reads. Closing the master discards what the slave has not read
// yet, so the program gets a few of its 50 ms polls to take that answer.
constexpr std::chrono::milliseconds kVanishGrace{200};
constexpr qsizetype kReadSize = 4096;

QString systemError(const char* what) {
    return QStringLiteral("%1: %2").arg(QLatin1String(what), qt_error_string(errno));
}

bool setFlags(int fd, int statusFlags) {
    return ::fcntl(fd, F_SETFD, FD_CLOEXEC) == 0 &&
           ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | statusFlags) == 0;
}

// Raw mode, so the line passes bytes unchanged and echoes nothing back to us
// before the program sets its own mode. Opening and closing the slave once
// also puts the master into the hung-up state: a fresh master does not report
// POLLHUP (checked on Linux 6.x), and without that the program's first open
// could not be told from no open at all.
bool prepareSlave(const char* path, QString* error) {
    const int slave = ::open(path, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) {
        *error = systemError("cannot open the pseudo-terminal's slave");
        return false;
    }
    termios mode{};
    bool ok = ::tcgetattr(slave, &mode) == 0;
    if (ok) {
        ::cfmakeraw(&mode);
        ok = ::tcsetattr(slave, TCSANOW, &mode) == 0;
    }
    if (!ok)
        *error = systemError("cannot set the pseudo-terminal to raw mode");
    ::close(slave);
    return ok;
}

void closeFd(int& fd) {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

} // namespace

PtyHost::PtyHost(SimConfig config, QString logPath)
    : m_sim(std::move(config))
    , m_logPath(std::move(logPath)) {}

PtyHost::~PtyHost() {
    stop();
}

bool PtyHost::start(QString* error) {
    QString why;
    std::lock_guard lock(m_control);
    if (m_thread.joinable())
        return true;
    auto fail = [&](const QString& reason) {
        m_log.close();
        closeFd(m_master);
        closeFd(m_wakeRead);
        closeFd(m_wakeWrite);
        if (error)
            *error = reason;
        return false;
    };
    if (!m_logPath.isEmpty() && !m_log.open(m_logPath, &why))
        return fail(why);
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0 ||
        !setFlags(m_master, O_NONBLOCK))
        return fail(systemError("cannot create a pseudo-terminal"));
    const char* slave = ::ptsname(m_master);
    if (!slave)
        return fail(systemError("cannot name the pseudo-terminal"));
    if (!prepareSlave(slave, &why))
        return fail(why);
    int wake[2];
    if (::pipe(wake) != 0)
        return fail(systemError("cannot create a pipe"));
    m_wakeRead = wake[0];
    m_wakeWrite = wake[1];
    if (!setFlags(m_wakeRead, O_NONBLOCK) || !setFlags(m_wakeWrite, O_NONBLOCK))
        return fail(systemError("cannot set up a pipe"));

    m_slavePath = QString::fromLocal8Bit(slave);
    m_stopRequested = false;
    m_vanishRequested = false;
    m_floodRequested = false;
    m_epoch = std::chrono::steady_clock::now();
    m_thread = std::thread(&PtyHost::run, this);
    return true;
}

void PtyHost::stop() {
    std::lock_guard lock(m_control);
    if (!m_thread.joinable())
        return;
    m_stopRequested = true;
    wake();
    m_thread.join();
    m_log.close();
    closeFd(m_wakeRead);
    closeFd(m_wakeWrite);
}

void PtyHost::vanish() {
    std::lock_guard lock(m_control);
    m_vanishRequested = true;
    wake();
}

void PtyHost::triggerFlood() {
    std::lock_guard lock(m_control);
    m_floodRequested = true;
    wake();
}

QString PtyHost::slavePath() const {
    std::lock_guard lock(m_control);
    return m_slavePath;
}

SimCounters PtyHost::counters() const {
    std::lock_guard lock(m_countersMutex);
    return m_counters;
}

void PtyHost::wake() {
    if (m_wakeWrite < 0)
        return;
    // A full pipe already holds a wake-up, so a failed write loses nothing.
    const auto written = ::write(m_wakeWrite, "w", 1);
    Q_UNUSED(written);
}

qint64 PtyHost::microsecondsSinceStart() const {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now() - m_epoch).count();
}

// The thread. It alone touches m_sim, m_log, m_master and m_wakeRead while it
// runs, and it closes the master when it ends, which is what makes the adapter
// vanish for the program.
void PtyHost::run() {
    bool slaveOpen = false;
    bool hungUp = false;
    std::optional<qint64> vanishAtMs;
    QByteArray unsent;
    while (!m_stopRequested && !m_vanishRequested) {
        const qint64 nowMs = microsecondsSinceStart() / 1000;
        if (m_floodRequested.exchange(false))
            m_sim.flood(nowMs);
        // Answers due while nobody has the port open go nowhere.
        const QByteArray due = m_sim.takeDue(nowMs);
        if (slaveOpen)
            unsent += due;
        writeOut(unsent);
        {
            std::lock_guard lock(m_countersMutex);
            m_counters = m_sim.counters();
        }

        std::optional<qint64> wakeAtMs = m_sim.nextDueMs();
        if (m_sim.vanished() && unsent.isEmpty() && !wakeAtMs) {
            if (!vanishAtMs)
                vanishAtMs = nowMs + kVanishGrace.count();
            if (nowMs >= *vanishAtMs)
                break;
            wakeAtMs = vanishAtMs;
        }
        if (hungUp)
            wakeAtMs = std::min(wakeAtMs.value_or(LLONG_MAX), nowMs + kHangupRecheck.count());
        const int timeoutMs =
            wakeAtMs ? static_cast<int>(std::clamp<qint64>(*wakeAtMs - nowMs, 0, INT_MAX)) : -1;

        pollfd fds[2] = {
            {m_wakeRead, POLLIN, 0},
            // Left out while hung up: it would only report POLLHUP at once.
            {hungUp ? -1 : m_master, static_cast<short>(POLLIN | (unsent.isEmpty() ? 0 : POLLOUT)),
             0},
        };
        if (::poll(fds, 2, timeoutMs) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[0].revents & POLLIN) {
            char drain[64];
            while (::read(m_wakeRead, drain, sizeof drain) > 0) {
            }
        }
        if (hungUp) {
            hungUp = false; // look at the master again in the next round
            continue;
        }
        const short events = fds[1].revents;
        if (events & (POLLERR | POLLNVAL))
            break;
        if (events & POLLIN)
            readChunks(slaveOpen);
        // No POLLHUP means a slave fd is open, whatever else poll() said.
        hungUp = (events & POLLHUP) != 0;
        setSlaveOpen(slaveOpen, !hungUp);
        if (hungUp)
            unsent.clear();
    }
    closeFd(m_master);
}

void PtyHost::writeOut(QByteArray& unsent) {
    while (!unsent.isEmpty()) {
        const auto written = ::write(m_master, unsent.constData(), unsent.size());
        if (written > 0)
            unsent.remove(0, written);
        else if (written < 0 && errno == EINTR)
            continue;
        else if (written < 0 && errno == EAGAIN)
            return; // the rest goes when poll() reports room
        else
            unsent.clear(); // the slave is gone; so is what it would have read
    }
}

void PtyHost::readChunks(bool& slaveOpen) {
    char buffer[kReadSize];
    for (;;) {
        const auto count = ::read(m_master, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return;
        // Bytes prove an open even when the open and the close both fell
        // between two looks.
        setSlaveOpen(slaveOpen, true);
        const QByteArray chunk(buffer, count);
        const qint64 stamp = microsecondsSinceStart();
        m_log.append(stamp, chunk);
        m_sim.receive(chunk, stamp / 1000);
    }
}

void PtyHost::setSlaveOpen(bool& slaveOpen, bool open) {
    if (slaveOpen == open)
        return;
    slaveOpen = open;
    const qint64 nowMs = microsecondsSinceStart() / 1000;
    if (open)
        m_sim.portOpened(nowMs);
    else
        m_sim.portClosed(nowMs);
}

} // namespace sim
