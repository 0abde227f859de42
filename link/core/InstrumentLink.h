#pragma once

#include "CommPortDriver.h"
#include "ImageDocument.h"
#include "IntervalTimer.h"
#include "LinkControls.h"
#include "LinkEvents.h"
#include "LinkState.h"
#include "Runtime.h"

#include <QByteArray>
#include <QList>

#include <chrono>
#include <optional>

// The link to the instrument: opening the adapter's port, the adapter
// handshake, the GPIB search, the identification and the EEPROM read, as one
// state machine over LinkState. Every handler runs on the GUI thread; the
// handlers that pause call WaitPumping, so clicks, timer ticks and received
// blocks are handled inside them.
class InstrumentLink {
public:
    // Every pause the link makes, and why it is that long.
    // Gives the adapter time to settle after the port opens.
    static constexpr std::chrono::milliseconds kOpenSettle{20};
    // Spacing between adapter configuration commands and after addressing.
    static constexpr std::chrono::milliseconds kCommandSpacing{30};
    // Spacing of the three identification commands.
    static constexpr std::chrono::milliseconds kIdentifySpacing{20};
    // In each read pass: the instrument fetches the byte before "++read".
    static constexpr std::chrono::milliseconds kReadCommandPause{50};
    // ... and the reply has this long to arrive before the pass is judged.
    static constexpr std::chrono::milliseconds kReadReplyPause{200};
    // A pass that takes this long means the thread was held: the read stops.
    static constexpr std::chrono::milliseconds kPassDeadline{3000};
    // The time-out timer's period and the ticks of silence it tolerates.
    static constexpr std::chrono::milliseconds kTimeOutInterval{500};
    static constexpr qint32 kTimeoutTickLimit = 10;
    // How long the adapter waits for the instrument when it reads, set after
    // "++auto 1". An instrument answering within the 50 ms before "++read " is
    // still caught by the adapter's automatic read, and a "++read " that finds
    // nothing more to read ends 150 ms into its 250 ms pass, so every reply
    // arrives within the pass that asked for it and the adapter never falls
    // behind. The stock firmware's own 1200 ms would hold the adapter for
    // several passes.
    static constexpr std::chrono::milliseconds kAdapterReadTimeout{100};

    InstrumentLink(CommPortDriver& cpDrv, IntervalTimer& timeOut, Runtime& runtime);

    // The window (or what stands in for it) whose controls the link sets and
    // which is told what happens. Must come before the first handler runs.
    void attachView(LinkControls& controls, LinkEvents& events);

    // Start-up: Idle, no ticks counted, every image entry 99.
    void FormCreate();

    void btnOpenClick();
    void btnSearchGPIBClick();
    void btnIs2955Click();
    void btnReadClick();
    void cpDrvReceiveData(const char* data, quint32 size);
    void TimeOutTimer();
    // The user typed or chose a text in the GPIB Devices box.
    void cbDevicesChange();

    // Reads the given instrument addresses once more, one pass each with the
    // read's own commands, pauses and reply rule, and returns what came: entry
    // i for address 0xF000 + i, 999 where nothing was asked or no value came.
    // The image is left as it is. Acts with the instrument identified or after
    // a completed read with the port still open; nothing when the read could
    // not finish (the port closed, a close asked for, a pass held too long).
    std::optional<image::EepromImage> readAgain(const QList<qint32>& addresses);

    // The window asks to close while a handler may be pausing. The pausing
    // handler runs on to its end, except a read, which stops at its next pass
    // and closes the port. busy() tells whether any handler is still running.
    void requestClose();
    bool closeRequested() const { return m_closeRequested; }
    bool busy() const { return m_handlerDepth > 0; }

    const LinkVariables& variables() const { return m_vars; }
    // The image of the last read, and whether it is complete and saved.
    const image::ImageDocument& document() const { return m_document; }
    image::ImageDocument& document() { return m_document; }

private:
    // Counts the handlers under way, so that a close request can wait for them.
    class HandlerScope {
    public:
        explicit HandlerScope(InstrumentLink& link)
            : m_link(link) {
            ++m_link.m_handlerDepth;
        }
        ~HandlerScope() { --m_link.m_handlerDepth; }
        HandlerScope(const HandlerScope&) = delete;
        HandlerScope& operator=(const HandlerScope&) = delete;

    private:
        InstrumentLink& m_link;
    };

    void sendVersionQuery();
    void handshake(const QByteArray& blockText);
    void addressReply(const QByteArray& block, const QByteArray& blockText);
    void listReply(const QByteArray& block);
    void listenersFound(const QList<qint32>& addresses);
    void noListenersFound();
    void setAdapterReadTimeout();
    void acceptAddress(qint32 value);
    void addressTypedDevice();
    void versionReply(const QByteArray& blockText);
    // The passes of a read over `addresses`, values stored in `target`;
    // true when every address got a value.
    bool readPasses(const QList<qint32>& addresses, image::EepromImage& target);
    void valueReply(const QByteArray& block);
    void takeUnendedReply();
    void storeValue(const QByteArray& reply);
    // Stops the time-out timer, starts the count afresh and tells the user.
    void timeOutWith(LinkFailure::Kind kind, const QString& message);
    void WaitPumping(std::chrono::milliseconds ms);
    void send(const QByteArray& text);

    LinkControls* m_controls = nullptr;
    LinkEvents* m_events = nullptr;
    CommPortDriver& m_cpDrv;
    IntervalTimer& m_timeOut;
    Runtime& m_runtime;
    LinkVariables m_vars;
    image::ImageDocument m_document;

    // What came since the last version query, joined, so that an answer cut
    // by a poll is still recognised.
    QByteArray m_adapterAnswer;
    bool m_blockSinceQuery = false;
    int m_versionRetries = 0;

    // A search asked and not yet answered with an address.
    bool m_searchPending = false;
    // "++fndl all" asked: its reply, a line of addresses, is still arriving.
    bool m_listPending = false;
    QByteArray m_listReply;
    // The address last given to the adapter with "++addr"; 0 for none.
    qint32 m_addressedDevice = 0;
    // A "++fndl" with an argument leaves the adapter believing it addresses
    // the last device it probed: "++addr" must come before the next command.
    bool m_addressingLost = false;
    // A bare "++fndl" on stock firmware shortens the adapter's read time-out.
    bool m_readTimeoutLost = false;

    // The read under way: where values go, and the position in its addresses.
    image::EepromImage* m_readTarget = &m_document.values();
    qsizetype m_readPosition = 0;
    qsizetype m_readCount = 0;
    // The reply text of this pass not yet ended by a line end.
    QByteArray m_passReply;
    // The line under way is too long to be a value: drop it up to its end.
    bool m_skippingNoise = false;
    int m_handlerDepth = 0;
    bool m_closeRequested = false;
};
