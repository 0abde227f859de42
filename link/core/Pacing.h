#pragma once

#include "Ask.h"

#include <QByteArray>
#include <QtGlobal>

#include <chrono>
#include <optional>

// The instrument's command that reads the EEPROM byte at `address`.
inline QByteArray eepromReadCommand(qint32 address) {
    return "PE" + QByteArray::number(address) + "\r\n";
}

// Where an ask's value goes: the read loop stores it at the address being
// read, as it comes.
class ValueSink {
public:
    virtual void storeValue(qint32 value) = 0;
    // A value came for the address being asked (the link's ValueReceived).
    virtual bool valueReceived() const = 0;

protected:
    ~ValueSink() = default;
};

// What an ask came to.
struct AskResult {
    // None: the value stood.
    verification::AskFault fault = verification::AskFault::None;
    // How many asks of the run before this one, whose values had stood, no
    // longer do: more replies came than were asked for.
    int voidedBefore = 0;
    // How long the first reply took, when one came: after the ask, or after
    // the fetch of a paced pass.
    std::optional<std::chrono::nanoseconds> replyTime = {};

    bool stood() const { return fault == verification::AskFault::None; }
};

// How one address is asked for and its reply waited for: the paced pass with
// its fixed pauses, or the quick ask that only the reply paces. The read loop
// runs either over its addresses.
class Pacing {
public:
    virtual ~Pacing() = default;
    // A run of asks begins.
    virtual void startRun() = 0;
    // An earlier ask may still be answered: the adapter must catch up before
    // the next ask.
    virtual bool behind() const = 0;
    // Gets in step with the adapter before `address` is asked again; false
    // when the adapter did not answer in time.
    virtual bool catchUp(qint32 address) = 0;
    // Asks for `address` (`again`: its last ask got no value that stood).
    virtual AskResult ask(qint32 address, bool again, ValueSink& sink) = 0;
    // Every address of the run has its value: how many of the last asks no
    // longer stand, to be asked again.
    virtual int finishRun() = 0;
    // Only whole values stand: an address whose replies keep coming cut or
    // doubled cannot be read.
    virtual bool wholeValuesOnly() const = 0;
};
