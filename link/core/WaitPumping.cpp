#include "WaitPumping.h"

void WaitPumping(Runtime& runtime, qint32 ms) {
    const quint32 start = runtime.tickCount();
    quint32 elapsed = 0;
    do {
        elapsed = runtime.tickCount() - start;
        runtime.dispatchPendingEvents();
        runtime.sleepOneMillisecond();
    } while (static_cast<qint64>(elapsed) < ms);
}
