#include "QtSerialChannel.h"

#include <QFile>
#include <QFileInfo>
#include <QMetaObject>

#include <cerrno>

#ifdef Q_OS_UNIX
#include <grp.h>
#include <sys/stat.h>
#endif

namespace {

constexpr qint32 kBaudRate = 115200;
// What the channel holds that nobody has taken yet. A device that sends
// without pause (noise, a board stuck in a loop) then waits in the system's
// buffer instead of growing this program's memory; the port driver takes at
// most 2048 bytes a poll, so this is sixteen polls' worth.
constexpr qint64 kReadBufferSize = 32 * 1024;

// The group that serial devices belong to on Debian, Ubuntu and Fedora.
const QString kUsualSerialGroup = QStringLiteral("dialout");

// The group owning the device file, whose members may open it.
QString owningGroup(const QString& path) {
#ifdef Q_OS_UNIX
    struct stat device {};
    if (::stat(QFile::encodeName(path).constData(), &device) == 0) {
        group entry{};
        group* found = nullptr;
        char names[4096];
        if (::getgrgid_r(device.st_gid, &entry, names, sizeof names, &found) == 0 && found)
            return QString::fromLocal8Bit(found->gr_name);
    }
#else
    Q_UNUSED(path);
#endif
    return kUsualSerialGroup;
}

QString permissionAdvice(const QString& path) {
    return QStringLiteral("Add your user to the group '%1' that owns %2 "
                          "(sudo usermod -aG %1 $USER), then log in again.")
        .arg(owningGroup(path), path);
}

const QString kBusyAdvice =
    QStringLiteral("Another program has the port open (a terminal program, or ModemManager "
                   "probing /dev/ttyACM ports): close it and try again.");

QString reasonAndAdvice(const QString& reason, const QString& advice) {
    return reason + QStringLiteral(". ") + advice;
}

// The system's reason, then what the user can do about it. QSerialPort
// reports a port that another program holds (its lock file) as a permission
// error in words of its own: whether the device itself may be opened tells
// the two causes apart.
QString openFailureReason(const QSerialPort& port, const QString& path) {
    switch (port.error()) {
    case QSerialPort::PermissionError: {
        const QFileInfo device(path);
        if (device.isReadable() && device.isWritable())
            return reasonAndAdvice(qt_error_string(EBUSY), kBusyAdvice);
        return reasonAndAdvice(qt_error_string(EACCES), permissionAdvice(path));
    }
    case QSerialPort::DeviceNotFoundError:
        return port.errorString();
    default:
        return port.errorString();
    }
}

} // namespace

QtSerialChannel::QtSerialChannel() {
    m_port.setReadBufferSize(kReadBufferSize);
    QObject::connect(&m_port, &QSerialPort::errorOccurred, &m_port,
                     [this](QSerialPort::SerialPortError error) { onError(error); });
    QObject::connect(&m_port, &QSerialPort::readyRead, &m_port, [this] {
        if (m_onArrival)
            m_onArrival();
    });
}

QtSerialChannel::~QtSerialChannel() {
    close();
}

bool QtSerialChannel::open(const QString& path) {
    if (m_open)
        return true;
    m_lastOpenError.clear();
    m_lastOpenFoundNoDevice = false;
    m_port.setPortName(path);
    // QSerialPort opens exclusively: a lock file and TIOCEXCL keep other
    // programs out while the adapter is ours.
    if (!m_port.open(QIODevice::ReadWrite)) {
        m_lastOpenError = openFailureReason(m_port, path);
        m_lastOpenFoundNoDevice = m_port.error() == QSerialPort::DeviceNotFoundError;
        m_port.clearError();
        return false;
    }
    const bool lineSet = m_port.setBaudRate(kBaudRate) && m_port.setDataBits(QSerialPort::Data8) &&
                         m_port.setParity(QSerialPort::NoParity) &&
                         m_port.setStopBits(QSerialPort::OneStop) &&
                         m_port.setFlowControl(QSerialPort::NoFlowControl);
    if (!lineSet) {
        m_lastOpenError = m_port.errorString();
        m_port.close();
        m_port.clearError();
        return false;
    }
    // A pseudo-terminal has no modem lines, so these fail there; the line is
    // usable all the same.
    m_port.setDataTerminalReady(false);
    m_port.setRequestToSend(false);
    m_port.clear(QSerialPort::AllDirections);
    m_port.clearError();
    m_open = true;
    ++m_openCount;
    return true;
}

void QtSerialChannel::close() {
    if (m_port.isOpen())
        m_port.close();
    m_port.clearError();
    m_open = false;
}

bool QtSerialChannel::write(const QByteArray& bytes, std::chrono::milliseconds stall) {
    if (!m_port.isOpen())
        return false;
    if (m_port.write(bytes) != bytes.size())
        return false;
    while (m_port.isOpen() && m_port.bytesToWrite() > 0) {
        const qint64 pending = m_port.bytesToWrite();
        m_port.waitForBytesWritten(static_cast<int>(stall.count()));
        if (m_port.isOpen() && m_port.bytesToWrite() >= pending) {
            // Nothing moved: drop the rest, so it is not written late.
            m_port.clear(QSerialPort::Output);
            return false;
        }
    }
    return m_port.isOpen();
}

QByteArray QtSerialChannel::readAvailable(qint64 maxBytes) {
    if (!m_port.isOpen())
        return {};
    return m_port.read(maxBytes);
}

void QtSerialChannel::onError(QSerialPort::SerialPortError error) {
    // A vanished device reports a resource error; a pseudo-terminal whose
    // other side closed reports read errors instead, again at every turn of
    // the event loop. Either way nothing more will come: the port is closed so
    // that nothing spins, and the link sees silence.
    if ((error != QSerialPort::ResourceError && error != QSerialPort::ReadError) ||
        !m_port.isOpen())
        return;
    // Closing inside QSerialPort's own call is not safe; a queued close runs
    // once that call has returned, unless the port was closed and opened
    // again meanwhile.
    const quint64 openCount = m_openCount;
    QMetaObject::invokeMethod(
        &m_port,
        [this, openCount] {
            if (openCount == m_openCount && m_port.isOpen())
                m_port.close();
        },
        Qt::QueuedConnection);
}
