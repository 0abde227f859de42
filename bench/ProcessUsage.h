#pragma once

#include <QtGlobal>

namespace bench {

// What this process has used so far, all its threads together, and how often
// its main (GUI) thread gave up the processor to wait.
struct ProcessUsage {
    double userSeconds = 0;
    double systemSeconds = 0;
    qint64 voluntarySwitches = 0;
    qint64 involuntarySwitches = 0;
    // From /proc/PID/status, which counts the main thread alone.
    qint64 mainThreadVoluntarySwitches = 0;

    double cpuSeconds() const { return userSeconds + systemSeconds; }

    static ProcessUsage now();
    ProcessUsage operator-(const ProcessUsage& earlier) const;
};

// The resident set now (VmRSS) and its high-water mark (VmHWM), in bytes.
qint64 residentBytes();
qint64 peakResidentBytes();
// Sets the high-water mark back to the resident set now, so that the next
// figure is the peak of what follows.
void resetPeakResident();

} // namespace bench
