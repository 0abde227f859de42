#pragma once

#include "SimImage.h"

#include <QByteArray>

#include <chrono>
#include <optional>

namespace sim {

// An AR488 on USB answers within a few milliseconds.
constexpr std::chrono::milliseconds kDefaultLatency{5};
// Longer than the program's 50 ms receive poll, so the two halves of a split
// answer arrive in two blocks.
constexpr std::chrono::milliseconds kDefaultSplitGap{80};
// Longer than the 200 ms the program waits after "++read ", so a late EEPROM
// value arrives during the next address's pass.
constexpr std::chrono::milliseconds kDefaultLateDelay{300};
// The seed of the image used when none is given: the instrument's model number.
constexpr quint64 kDefaultSeed = 2955;
constexpr int kDefaultGpibAddress = 6;
constexpr int kDefaultFirmwareVersion = 213;
constexpr int kDefaultFloodBytes = 100 * 1024;

// What the simulated adapter and instrument are, and which faults they show.
// Counts ("every N", "after N") are of EEPROM reads: "++read" requests that
// fetched a byte queued by a "PE" command.
struct SimConfig {
    std::chrono::milliseconds latency = kDefaultLatency;
    // Answered to "++fndl". Any integer, so that out-of-range answers can be tried.
    int gpibAddress = kDefaultGpibAddress;
    // Answered to "VN".
    int firmwareVersion = kDefaultFirmwareVersion;
    // kImageSize bytes; see generateImage() and loadImageFile().
    QByteArray image = generateImage(kDefaultSeed);
    // Answered to "++ver", followed by CR LF.
    QByteArray versionLine = "AR488 GPIB controller, ver. 0.53.04, 13/04/2025";

    // Fault switches.
    bool silent = false;       // answers nothing at all
    bool splitAnswers = false; // every answer in two parts, splitGap apart
    std::chrono::milliseconds splitGap = kDefaultSplitGap;
    bool transmitFailed = false; // "++fndl" answered with "Transmit failed!"
    int dropEvery = 0;           // every Nth EEPROM read answered with nothing; 0: never
    int garbageEvery = 0;        // every Nth EEPROM read answered with "ERR"; 0: never
    int lateEvery = 0;           // every Nth EEPROM read answered lateDelay late; 0: never
    std::chrono::milliseconds lateDelay = kDefaultLateDelay;
    std::optional<int> stopAfterReads; // answers nothing more after N EEPROM reads
    // Everything received this long after the port opens is lost, as when
    // opening the port resets an Arduino into its bootloader. 0: no reset.
    std::chrono::milliseconds resetOnOpen{0};
    // The adapter disappears after N EEPROM reads (see Ar488Simulator::vanished()).
    std::optional<int> vanishAfterReads;
    // Noise sent at once by Ar488Simulator::flood(), and automatically after N EEPROM reads.
    int floodBytes = kDefaultFloodBytes;
    std::optional<int> floodAfterReads;
};

} // namespace sim
