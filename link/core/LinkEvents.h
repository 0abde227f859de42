#pragma once

#include "AdapterDialect.h"
#include "Ask.h"
#include "LinkControls.h"

#include <QByteArray>
#include <QList>
#include <QString>

// Why the link could not go on, with the text the user is shown.
struct LinkFailure {
    enum class Kind {
        // The port could not be opened.
        PortNotOpened,
        // Nothing answered as an AR488 adapter.
        NoAdapter,
        // The search found no device, or nothing answered it.
        NoGpibDevice,
        // No firmware version came from the device.
        NotA2955,
        // No value came for a while: the read stopped.
        ReadStalled,
        // A quick read's image could not be verified.
        NotVerified,
    };
    Kind kind;
    // The error box's text.
    QString text;
    // PortNotOpened: the device tried, and why it failed in the system's
    // words (empty when the system does not say); whether no such device is
    // there.
    QString device;
    QString reason;
    bool deviceMissing = false;
};

// The passes of a quick read.
enum class QuickPass {
    // Every address, one after another.
    Reading,
    // Two addresses asked in turn, to check that the replies keep to them.
    CheckingReplies,
    // Every address again, in a shuffled order.
    Verifying,
    // The addresses not proven yet, in a shuffled order.
    ReadingAgain,
};

using verification::ProofReport;

// What happened on the link, told to whoever shows it: the window writes its
// log and its boxes from these, the console its output and its exit status.
// Nobody parses anybody's text. A call that shows a modal box returns when
// the box is closed; events go on being handled meanwhile.
class LinkEvents {
public:
    virtual ~LinkEvents() = default;

    // The port is open; the adapter is asked for its version.
    virtual void portOpened(const PortChoice& port) = 0;
    // The user closed the port.
    virtual void portClosed() = 0;
    // Bytes came from the adapter, as one block of the serial poll.
    virtual void blockReceived(const QByteArray& block) = 0;
    // The adapter answered with `answer`, its version line, and is the
    // adapter `dialect` says; it is being set up. `gpibAddress` is the last
    // address read from the bus, 0 for none.
    virtual void adapterFound(const QByteArray& answer, qint32 gpibAddress,
                              const AdapterDialect& dialect) = 0;
    virtual void searchStarted() = 0;
    // The adapter wants its search in its own words: the listeners are listed.
    virtual void listingListeners() = 0;
    // The adapter has no search command.
    virtual void searchUnavailable() = 0;
    // A search found these listeners; the first is addressed.
    virtual void listenersFound(const QList<qint32>& addresses) = 0;
    // The adapter was told to talk to this GPIB address.
    virtual void deviceAddressed(qint32 address) = 0;
    // The instrument is asked for its firmware version.
    virtual void identificationStarted() = 0;
    // A reply came while the version was awaited.
    virtual void versionReplied(const QByteArray& reply) = 0;
    // The reply is a positive version: the instrument is identified.
    virtual void firmwareAccepted(const QByteArray& version) = 0;
    // A read pass asks for this instrument address.
    virtual void passStarted(qint32 address) = 0;
    // A value came for this instrument address.
    virtual void valueStored(qint32 address, qint32 value) = 0;
    // No value came in time for the address being read: the adapter is asked
    // to catch up before the address is asked again.
    virtual void adapterCatchingUp(qint32 address) = 0;
    // The read is whole, but these addresses gave values that are no bytes.
    virtual void valuesNotBytes(const QList<qint32>& addresses) = 0;
    // A quick read begins a pass over `addresses` addresses.
    virtual void quickPassStarted(QuickPass pass, qsizetype addresses) = 0;
    // A quick read asks an address again: its value did not come in time, or
    // its reply was no value.
    virtual void askedAgain(qint32 address) = 0;
    // The proof of a quick read has ended, verified or not.
    virtual void proofReported(const ProofReport& report) = 0;
    // Every address of the read has its value; a quick read's are verified.
    virtual void readComplete(bool verified) = 0;
    virtual void failed(const LinkFailure& failure) = 0;
};
