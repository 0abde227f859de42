#pragma once

#include <QtGlobal>

namespace sim {

// What the simulated adapter has seen and done, for tests and triggers.
struct SimCounters {
    int commands = 0;           // complete, non-empty command lines heard
    int eepromReads = 0;        // EEPROM values read from the instrument and passed on
    int repliesDropped = 0;     // EEPROM reads answered with nothing (dropEvery)
    int repliesGarbled = 0;     // EEPROM reads answered with "ERR" (garbageEvery)
    int repliesDelayed = 0;     // EEPROM reads answered late (lateEvery)
    int repliesShaped = 0;      // EEPROM reads sent in an odd shape (replyShape)
    int repliesLagged = 0;      // EEPROM reads the lag covered
    int repliesFlipped = 0;     // EEPROM reads answered inverted (flipWithin)
    int flakyReads = 0;         // EEPROM reads answered with a flaky cell's wrong value
    int floods = 0;             // noise bursts sent
    qint64 bytesIgnored = 0;    // bytes lost in the reset after a port open
    qint64 bytesOverflowed = 0; // bytes lost to a full input buffer (stock firmware)
    int configWrites = 0;       // settings written to the adapter's EEPROM (Prologix "++savecfg")
};

} // namespace sim
