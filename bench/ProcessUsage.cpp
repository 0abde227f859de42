#include "ProcessUsage.h"

#include <QByteArray>
#include <QFile>

#include <sys/resource.h>

namespace bench {

namespace {

double seconds(const timeval& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

// A "Name:   1234 kB" line of /proc/self/status, in bytes; -1 when missing.
qint64 statusBytes(const QByteArray& name) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = name + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (!line.startsWith(prefix))
            continue;
        const QList<QByteArray> fields = line.mid(prefix.size()).simplified().split(' ');
        bool ok = false;
        const qint64 kibibytes = fields.value(0).toLongLong(&ok);
        return ok ? kibibytes * 1024 : -1;
    }
    return -1;
}

} // namespace

ProcessUsage ProcessUsage::now() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    ProcessUsage result;
    result.userSeconds = seconds(usage.ru_utime);
    result.systemSeconds = seconds(usage.ru_stime);
    result.voluntarySwitches = usage.ru_nvcsw;
    result.involuntarySwitches = usage.ru_nivcsw;
    return result;
}

ProcessUsage ProcessUsage::operator-(const ProcessUsage& earlier) const {
    ProcessUsage result;
    result.userSeconds = userSeconds - earlier.userSeconds;
    result.systemSeconds = systemSeconds - earlier.systemSeconds;
    result.voluntarySwitches = voluntarySwitches - earlier.voluntarySwitches;
    result.involuntarySwitches = involuntarySwitches - earlier.involuntarySwitches;
    return result;
}

qint64 residentBytes() {
    return statusBytes("VmRSS");
}

qint64 peakResidentBytes() {
    const qint64 fromStatus = statusBytes("VmHWM");
    if (fromStatus >= 0)
        return fromStatus;
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<qint64>(usage.ru_maxrss) * 1024;
}

} // namespace bench
