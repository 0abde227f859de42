/*
 * Reads the process's own counters from two sources: getrusage for CPU time and the switches of
 * all threads, /proc/self/status for the main thread's switches and the memory figures. The usage
 * counters only grow, so a caller takes a snapshot before and after the work and subtracts. Memory
 * is a level instead, so resetPeakResident has to come before the stretch whose peak is wanted.
 */
#include "ProcessUsage.h"

#include <QByteArray>
#include <QFile>

#include <sys/resource.h>

namespace bench {

namespace {

double seconds(const timeval& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

// The number on a "Name:   1234 kB" or "Name: 1234" line of
// /proc/self/status; -1 when missing.
qint64 statusNumber(const QByteArray& name) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // With the colon, a name can't match a longer one that merely begins the same way.
    const QByteArray prefix = name + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (!line.startsWith(prefix))
            continue;
        const QList<QByteArray> fields = line.mid(prefix.size()).simplified().split(' ');
        bool ok = false;
        const qint64 number = fields.value(0).toLongLong(&ok);
        return ok ? number : -1;
    }
    return -1;
}

qint64 statusBytes(const QByteArray& name) {
    const qint64 kibibytes = statusNumber(name);
    // The kernel's kB are 1024 bytes here, and the -1 for a missing line must stay -1.
    return kibibytes < 0 ? -1 : kibibytes * 1024;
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
    // If the line is missing in both snapshots, both hold -1 and their difference is 0.
    result.mainThreadVoluntarySwitches = statusNumber("voluntary_ctxt_switches");
    return result;
}

ProcessUsage ProcessUsage::operator-(const ProcessUsage& earlier) const {
    ProcessUsage result;
    result.userSeconds = userSeconds - earlier.userSeconds;
    result.systemSeconds = systemSeconds - earlier.systemSeconds;
    result.voluntarySwitches = voluntarySwitches - earlier.voluntarySwitches;
    result.involuntarySwitches = involuntarySwitches - earlier.involuntarySwitches;
    result.mainThreadVoluntarySwitches =
        mainThreadVoluntarySwitches - earlier.mainThreadVoluntarySwitches;
    return result;
}

qint64 residentBytes() {
    return statusBytes("VmRSS");
}

void resetPeakResident() {
    // Linux resets VmHWM when "5" is written here.
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (clearRefs.open(QIODevice::WriteOnly))
        clearRefs.write("5");
}

qint64 peakResidentBytes() {
    const qint64 fromStatus = statusBytes("VmHWM");
    if (fromStatus >= 0)
        return fromStatus;
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in units of 1024 bytes too.
    return static_cast<qint64>(usage.ru_maxrss) * 1024;
}

} // namespace bench
