#pragma once

#include "ReplyShape.h"
#include "SimImage.h"

#include <QByteArray>

#include <algorithm>
#include <chrono>
#include <optional>
#include <vector>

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
// What the stock firmware answers to "++ver"; the original firmware answers the first.
inline const QByteArray kVersionLine053 = "AR488 GPIB controller, ver. 0.53.04, 13/04/2025";
inline const QByteArray kVersionLine051 = "AR488 GPIB controller, ver. 0.51.09, 20/06/2022";
// What a Prologix GPIB-USB controller with firmware 6.x answers to "++ver"
// (6.101 has been seen too).
inline const QByteArray kVersionLinePrologix = "Prologix GPIB-USB Controller version 6.107";

// Which firmware the adapter runs.
enum class AdapterFirmware {
    // The adapter this program was first written for ("--firmware original"):
    // answers a bare "++fndl" with the instrument's address, hands over the
    // instrument's reply on "++read", accepts anything else without a word.
    // The default.
    Original,
    // The stock AR488 firmware 0.52.17 and later, as 0.53.04 behaves.
    Stock053,
    // The stock AR488 firmware before "++fndl" existed, as 0.51.09 behaves.
    Stock051,
    // A Prologix GPIB-USB controller (firmware 6.x) or a compatible: no search,
    // "++read" in three kinds, settings kept in its own EEPROM.
    Prologix,
};

// How the Prologix firmware meets a "++" command it does not know. The
// Ethernet model is reported to answer; whether the USB model does is not known.
enum class UnknownCommand {
    Silent,       // ignored without a word
    Unrecognized, // answered "Unrecognized command"
};

// The Prologix "++mode": a controller drives the bus; a device (what another
// tool may have left stored) sends nothing to the bus and reads nothing.
enum class PrologixMode {
    Device = 0,
    Controller = 1,
};

// First to last, both included: EEPROM addresses, or counts of EEPROM reads.
struct Range {
    int first = 0;
    int last = 0;

    bool contains(int n) const { return n >= first && n <= last; }
};

inline bool anyContains(const std::vector<Range>& ranges, int n) {
    return std::any_of(ranges.begin(), ranges.end(), [n](const Range& r) { return r.contains(n); });
}

// A bench whose replies lag behind its questions: a lagged EEPROM read is
// answered with the byte of the address asked `by` asks before it. Addresses
// asked several times in a row count once there; with fewer earlier
// addresses, the address's own byte comes.
struct ReplyLag {
    int by = 1;
    // Where the lag acts: reads of these addresses, and reads with these
    // counts (the first EEPROM read is 1). Empty: everywhere; with both given,
    // a read must be in both.
    std::vector<Range> addresses;
    std::vector<Range> reads;

    bool covers(int address, int read) const {
        return (addresses.empty() || anyContains(addresses, address)) &&
               (reads.empty() || anyContains(reads, read));
    }
};

// An EEPROM cell that answers wrong values, never the true byte nor one it
// gave before (within 255 reads).
struct FlakyCell {
    int address = kImageBaseAddress;
    // How many of its first reads are wrong; nothing: every read.
    std::optional<int> wrongReads;
};

// What the instrument sends when it is read again without a new command.
enum class SecondRead {
    Repeat, // its last message, again
    Once,   // nothing: the adapter waits out its read time-out
};

// What the simulated adapter and instrument are, and which faults they show.
// Counts ("every N", "after N") are of EEPROM reads: EEPROM values the adapter
// reads from the instrument and passes on.
struct SimConfig {
    AdapterFirmware adapterFirmware = AdapterFirmware::Original;
    // How long the original firmware takes to answer; the stock firmware answers in
    // the times measured on it.
    std::chrono::milliseconds latency = kDefaultLatency;
    // The instrument's primary address: answered to a bare "++fndl" by the
    // original firmware (any integer, so that out-of-range answers can be
    // tried), found by the stock firmware's search.
    int gpibAddress = kDefaultGpibAddress;
    // Answered to "VN".
    int firmwareVersion = kDefaultFirmwareVersion;
    // kImageSize bytes; see generateImage() and loadImageFile().
    QByteArray image = generateImage(kDefaultSeed);
    // Answered to "++ver", followed by CR LF; by default the firmware's own.
    // An AR488 still answers its own to "++ver real".
    std::optional<QByteArray> versionLine;

    // The Prologix firmware: its answer to unknown commands, and the mode and
    // "++eos" it starts with, as stored in its EEPROM.
    UnknownCommand unknownCommand = UnknownCommand::Silent;
    PrologixMode prologixMode = PrologixMode::Controller;
    int eos = 0;

    // The instrument and its bus, as the stock and Prologix firmware see them.
    // The original firmware hands each reply over once, as soon as it is asked.
    SecondRead secondRead = SecondRead::Repeat;
    // How long the instrument needs after a command before it can answer.
    std::chrono::milliseconds replyDelay{0};
    // False: no instrument on the bus. With no other listeners either, the bus
    // is empty, and nothing answers the adapter's handshake.
    bool instrumentPresent = true;
    // Primary addresses of other devices that listen on the bus but never talk.
    std::vector<int> otherListeners;
    // The instrument asserts EOI with the last byte of its reply. Whether a
    // 2955 does is not known; only the Prologix firmware's reads tell.
    bool instrumentEoi = false;

    // Fault switches.
    bool silent = false; // answers nothing at all
    // Not an adapter at all but a device that keeps talking (a GPS receiver,
    // another sketch): a line every chatterEvery, never an answer. 0: off.
    std::chrono::milliseconds chatterEvery{0};
    bool splitAnswers = false; // every answer in two parts, splitGap apart
    std::chrono::milliseconds splitGap = kDefaultSplitGap;
    bool transmitFailed = false; // "++fndl" answered with "Transmit failed!"
    int dropEvery = 0;           // every Nth EEPROM read answered with nothing; 0: never
    int garbageEvery = 0;        // every Nth EEPROM read answered with "ERR"; 0: never
    int lateEvery = 0;           // every Nth EEPROM read answered lateDelay late; 0: never
    std::chrono::milliseconds lateDelay = kDefaultLateDelay;
    // A late answer does not hold back what the adapter sends after it: later
    // answers overtake it, as from an adapter that keeps a slow reply apart.
    bool lateOvertaken = false;
    // Everything the adapter sends reaches the line this much later, in
    // order, as when a USB-serial chip holds the bytes back.
    std::chrono::milliseconds usbDelay{0};
    // Every EEPROM read is answered with the byte of the address asked before
    // it, as on a bench whose replies all come one address late.
    bool shiftReplies = false;
    // Lag, flip and flaky cells act on the EEPROM reads answered with a value
    // (neither dropped nor garbled), and only those are earlier reads to them;
    // the lag's read counts still count every EEPROM read.
    std::optional<ReplyLag> lag;
    // An EEPROM address read again less than this after its last read is
    // answered with its byte inverted (255 - byte). 0: never.
    std::chrono::milliseconds flipWithin{0};
    std::vector<FlakyCell> flakyCells;
    // Every replyShapeEvery-th EEPROM read is sent in this shape; with
    // replyShapeAddresses, only reads of those addresses.
    ReplyShape replyShape = ReplyShape::Plain;
    int replyShapeEvery = 1;
    std::vector<Range> replyShapeAddresses;
    std::optional<int> stopAfterReads; // answers nothing more after N EEPROM reads
    // Everything received this long after the port opens is lost, as when
    // opening the port resets an Arduino into its bootloader; the firmware's
    // settings return to their defaults. 0: no reset.
    std::chrono::milliseconds resetOnOpen{0};
    // The adapter disappears after N EEPROM reads (see Ar488Simulator::vanished()).
    std::optional<int> vanishAfterReads;
    // Noise sent at once by Ar488Simulator::flood(), and automatically after N EEPROM reads.
    int floodBytes = kDefaultFloodBytes;
    std::optional<int> floodAfterReads;
};

} // namespace sim
