#pragma once

#include <QtGlobal>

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
    // Asks for `address` (`again`: its last ask got no value that stood);
    // true when its value came and stands.
    virtual bool ask(qint32 address, bool again, ValueSink& sink) = 0;
};
