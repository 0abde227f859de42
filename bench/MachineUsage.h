#pragma once

namespace bench {

// Every processor's time so far, from /proc/stat, in seconds summed over the
// processors: how busy the machine was, whoever kept it busy.
struct MachineUsage {
    double busySeconds = 0;
    double totalSeconds = 0;
    double stolenSeconds = 0; // taken by the hypervisor for other guests

    static MachineUsage now();
    MachineUsage operator-(const MachineUsage& earlier) const;
};

} // namespace bench
