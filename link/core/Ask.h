#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include <chrono>
#include <optional>

namespace verification {

// Why an ask's value did not stand.
enum class AskFault {
    None,
    // No reply came in time.
    NoReply,
    // A reply came that is no value.
    NotAValue,
    // The value came without its line end, from a bench whose replies end in one.
    NoLineEnd,
    // Two different replies came for the one ask.
    TwoLines,
    // More replies came than were asked for: every ask since the adapter was
    // last in step is void.
    OutOfStep,
};

// One ask of an EEPROM address as it went out, and its value if one stood.
struct Ask {
    qint32 address = 0;
    std::optional<qint32> value;
    AskFault fault = AskFault::None;
    // How long its first reply took, when one came.
    std::optional<std::chrono::nanoseconds> replyTime = {};
};

// How many asks each fault voided, for telling the user.
struct AskFaults {
    int noReply = 0;
    int notAValue = 0;
    int noLineEnd = 0;
    int twoLines = 0;
    int outOfStep = 0;

    void count(AskFault fault);
    int total() const { return noReply + notAValue + noLineEnd + twoLines + outOfStep; }
    // "3 asks got no value that stood: 2 without their line end, 1 with two replies".
    QString text() const;
};

// What the proof of a read came to, proven or not.
struct ProofReport {
    // The addresses whose first two reads differed.
    int differed = 0;
    // The reads the most read address had.
    int reads = 0;
    // The asks whose value did not stand, by why.
    AskFaults faults;

    // "2 addresses differed between the first two reads; 1 ask was asked
    // again: 1 without a reply in time".
    QString text() const;
};

} // namespace verification
