#pragma once

#include <QtGlobal>

namespace bench {

// What this process has used so far, all its threads together.
struct ProcessUsage {
    double userSeconds = 0;
    double systemSeconds = 0;
    qint64 voluntarySwitches = 0;
    qint64 involuntarySwitches = 0;

    double cpuSeconds() const { return userSeconds + systemSeconds; }

    static ProcessUsage now();
    ProcessUsage operator-(const ProcessUsage& earlier) const;
};

// The resident set now (VmRSS) and its high-water mark (VmHWM), in bytes.
qint64 residentBytes();
qint64 peakResidentBytes();

} // namespace bench
