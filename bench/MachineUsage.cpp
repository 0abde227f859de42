/*
 * Turns the summary line at the top of /proc/stat into seconds. The counters run from boot, so one
 * snapshot says little: a caller takes two and subtracts the earlier. A file that can't be opened
 * or parsed gives zeros.
 */
#include "MachineUsage.h"

#include <QByteArray>
#include <QFile>
#include <QList>

#include <unistd.h>

namespace bench {

MachineUsage MachineUsage::now() {
    MachineUsage result;
    QFile stat(QStringLiteral("/proc/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return result;
    // "cpu  user nice system idle iowait irq softirq steal ...", in clock ticks.
    const QList<QByteArray> fields = stat.readLine().simplified().split(' ');
    // Nine fields are needed because field(8), the stolen time, is the last one read.
    if (fields.size() < 9 || fields[0] != "cpu")
        return result;
    const double tick = 1.0 / static_cast<double>(::sysconf(_SC_CLK_TCK));
    const auto field = [&](int index) { return fields[index].toDouble() * tick; };
    // Waiting for I/O counts as idle.
    const double idle = field(4) + field(5);
    result.busySeconds = field(1) + field(2) + field(3) + field(6) + field(7) + field(8);
    result.totalSeconds = result.busySeconds + idle;
    result.stolenSeconds = field(8);
    return result;
}

MachineUsage MachineUsage::operator-(const MachineUsage& earlier) const {
    MachineUsage result;
    result.busySeconds = busySeconds - earlier.busySeconds;
    result.totalSeconds = totalSeconds - earlier.totalSeconds;
    result.stolenSeconds = stolenSeconds - earlier.stolenSeconds;
    return result;
}

} // namespace bench
