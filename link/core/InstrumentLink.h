#pragma once

#include "CommPortDriver.h"
#include "ImageDocument.h"
#include "IntervalTimer.h"
#include "LinkControls.h"
#include "LinkEvents.h"
#include "LinkState.h"
#include "ReplyFramer.h"
#include "Runtime.h"
#include "VerifyingRead.h"

#include <QByteArray>
#include <QList>

#include <chrono>
#include <functional>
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
    // An answer must also have come within this many ticks of the Open, the
    // search or the identification that asked for it, however much else came:
    // a device that keeps talking (a GPS receiver, another sketch) must not
    // hold the link for ever. The last version query goes out on the 10th
    // tick after the Open and has a second and a half to be answered.
    static constexpr qint32 kAnswerTickLimit = 12;
    // A read that has got no value for this long has lost its instrument
    // (switched off, a cable pulled): it stops rather than ask for ever.
    static constexpr std::chrono::minutes kGiveUpWithoutValue{1};
    // How long the adapter waits for the instrument when it reads, set after
    // "++auto 1". An instrument answering within the 50 ms before "++read " is
    // still caught by the adapter's automatic read, and a "++read " that finds
    // nothing more to read ends 150 ms into its 250 ms pass, so every reply
    // arrives within the pass that asked for it and the adapter never falls
    // behind. The stock firmware's own 1200 ms would hold the adapter for
    // several passes.
    static constexpr std::chrono::milliseconds kAdapterReadTimeout{100};
    // A reply that has not come this long after its "++read " is not taken:
    // the adapter is asked to catch up and the address is asked again. Five
    // times a pass's wait for its reply, and ten times the adapter's own read
    // time-out: a working bench is never this late, and the user waits no
    // longer than a second for a lost reply.
    static constexpr std::chrono::milliseconds kReplyBound{1000};
    // A line without its end counts as ended once nothing more has come for
    // longer than this, and a pass's value stands once no value has followed
    // for as long: two polls and a step, so that both polls after the last
    // bytes found the line silent. USB-serial chips hand bytes over every 1
    // to 16 ms, so a reply still arriving would have shown in them.
    static constexpr std::chrono::milliseconds kQuietLine{110};
    // How long the adapter has to answer the version query that shows it has
    // sent everything it owed.
    static constexpr std::chrono::milliseconds kCatchUpBound{1000};
    // The step of the waits that end as soon as what they wait for has come.
    static constexpr std::chrono::milliseconds kListenStep{10};

    InstrumentLink(CommPortDriver& cpDrv, IntervalTimer& timeOut, Runtime& runtime);

    // The window (or what stands in for it) whose controls the link sets and
    // which is told what happens. Must come before the first handler runs; a
    // view attached anew starts with no close asked for.
    void attachView(LinkControls& controls, LinkEvents& events);
    // The view is going: nothing reaches it any more.
    void detachView();
    bool hasView() const { return m_events != nullptr; }

    // Start-up: Idle, no ticks counted, every image entry 99.
    void FormCreate();

    void btnOpenClick();
    void btnSearchGPIBClick();
    void btnIs2955Click();
    void btnReadClick();
    void cpDrvReceiveData(const char* data, quint32 size);
    void TimeOutTimer();
    // The user typed or chose a text in the GPIB Devices box: "Marconi 2955 ?"
    // can be clicked only while it names an address from 1 to 30, and an
    // instrument identified at another address must be identified again.
    void cbDevicesChange();

    // Reads the given instrument addresses once more, in the order given (an
    // address may come more than once), one pass each with the read's own
    // commands, pauses and reply rule, and returns each pass's value in that
    // order. The image is left as it is. Acts with the instrument identified
    // or after a completed read with the port still open; nothing when the
    // read could not finish (the port closed, a close asked for, a pass held
    // too long, no value for a minute).
    std::optional<QList<qint32>> readEach(const QList<qint32>& addresses);

    // The window asks to close while a handler may be pausing. The pausing
    // handler runs on to its end, except a read, which stops at its next pass
    // and closes the port. busy() tells whether any handler is still running.
    void requestClose();
    // The window stays open after all (its user kept an unsaved read).
    void withdrawCloseRequest() { m_closeRequested = false; }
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

    // What the link does with a reply, by the state it is in.
    void takeReply(const QByteArray& reply);
    // A line without its end that has been quiet for `quiet` is taken as ended.
    void takeQuietLine(std::chrono::milliseconds quiet);
    void sendVersionQuery();
    void handshake(const QByteArray& reply);
    void addressReply(const QByteArray& reply);
    void listReply(const QByteArray& reply);
    void listenersFound(const QList<qint32>& addresses);
    void noListenersFound();
    void setAdapterReadTimeout();
    void acceptAddress(qint32 value);
    // The GPIB address the GPIB Devices box names, if it names one.
    std::optional<qint32> shownAddress() const;
    // Whether the box still names the instrument identified; when it does
    // not, the link goes back to identifying, and false.
    bool boxNamesTheInstrument();
    void addressTypedDevice();
    void versionReply(const QByteArray& reply);
    // The passes of a read over `addresses`, values stored in `target`;
    // true when every address got a value.
    // Each pass's value is also appended to `passValues` when one is given.
    bool readPasses(const QList<qint32>& addresses, image::EepromImage& target,
                    QList<qint32>* passValues);
    // One pass's commands and pauses for the address being read; true when
    // its value came and stands.
    bool askForValue();
    // After the pass's pauses: until its value has come whole and no other
    // has followed for the quiet time, or for as long as a reply may be late.
    bool awaitValue(std::chrono::nanoseconds readSent);
    // Tells the view that no value came in time, then gets in step.
    bool catchUp();
    // Until the adapter has answered a version query, so that whatever it
    // still owed has come before it and is dropped (and kept aside in
    // m_repliesBeforeCatchUp). `commandsBefore` go out first, for answers
    // wanted before the adapter has caught up. False when it did not answer
    // in time.
    bool getInStep(const QByteArray& commandsBefore = {});
    void valueReply(const QByteArray& reply);
    // A quick read: every address as fast as the replies come, then verified.
    // False when it stopped or could not be verified (`notVerified` then says
    // why).
    bool quickRead(QString& notVerified);
    // Whether the adapter reads after each instrument command by itself;
    // nothing when it does not answer at all.
    std::optional<bool> adapterReadsByItself();
    std::optional<image::EepromImage> verify(QString& notVerified);
    // After the last ask has had its reply, nothing more may come: a device
    // that talks unasked would have its talk taken for replies.
    bool lineQuietAfterReplies();
    // One quick pass's ask for the address being read; true when its value
    // came and stands.
    bool askQuickly();
    void setProgressSpan(int from, int to);
    class QuickPasses;
    // Tells that the read stopped for want of a value.
    void readStalled();
    // Stores a reply that is a value; false for one that is not.
    bool storeValue(const QByteArray& reply);
    bool readGoesOn() const;
    // Waits in short steps until `done` holds or the monotonic time `until`
    // has come.
    void listenUntil(const std::function<bool()>& done, std::chrono::nanoseconds until);
    // The time-out timer starts counting silence and the time to answer.
    void armTimeOut();
    // Stops the time-out timer, starts the count afresh and tells the user.
    void timeOutWith(LinkFailure::Kind kind, const QString& message);
    void WaitPumping(std::chrono::milliseconds ms);
    void send(const QByteArray& text);
    std::chrono::nanoseconds now() const { return m_runtime.monotonicTime(); }

    LinkControls* m_controls = nullptr;
    LinkEvents* m_events = nullptr;
    CommPortDriver& m_cpDrv;
    IntervalTimer& m_timeOut;
    Runtime& m_runtime;
    LinkVariables m_vars;
    image::ImageDocument m_document;

    // Every reply is cut from what came by one framer, whatever the state.
    ReplyFramer m_framer;
    // When the last block came, to tell a line that has gone quiet.
    std::chrono::nanoseconds m_lastBlockTime{};
    // A line came since the last version query.
    bool m_lineSinceQuery = false;
    // Ticks since the Open, search or identification that armed the time-out.
    qint32 m_ticksSinceAsked = 0;
    int m_versionRetries = 0;

    // A search asked and not yet answered with an address.
    bool m_searchPending = false;
    // "++fndl all" asked: its reply, a line of addresses, has not come yet.
    bool m_listPending = false;
    // The address last given to the adapter with "++addr"; 0 for none.
    qint32 m_addressedDevice = 0;
    // The address GPIB Devices named when the identification under way was
    // asked, and when the instrument was identified.
    std::optional<qint32> m_identifyingAddress;
    std::optional<qint32> m_identifiedAddress;
    // A "++fndl" with an argument leaves the adapter believing it addresses
    // the last device it probed: "++addr" must come before the next command.
    bool m_addressingLost = false;
    // A bare "++fndl" on stock firmware shortens the adapter's read time-out.
    bool m_readTimeoutLost = false;

    // The read under way: where values go, and the position in its addresses.
    image::EepromImage* m_readTarget = &m_document.values();
    qsizetype m_readPosition = 0;
    qsizetype m_readCount = 0;
    // A pass ended without a value: the adapter may still send its reply,
    // which must not be taken for the next one's.
    bool m_adapterBehind = false;
    // While it catches up, replies are looked at only for its version answer,
    // the line of the handshake; whether anything else came before it.
    QByteArray m_adapterAnswer;
    bool m_catchingUp = false;
    bool m_caughtUp = false;
    bool m_moreBeforeCatchUp = false;
    QList<QByteArray> m_repliesBeforeCatchUp;
    // When the pass's last value came, and whether it came without its line
    // end; whether the reply being taken is such a line.
    std::chrono::nanoseconds m_valueTime{};
    bool m_valueWithoutLineEnd = false;
    bool m_takingUnendedLine = false;
    // The read stopped for want of a value.
    bool m_readStalled = false;
    // A pass had no value, and its address is asked again.
    bool m_askingAgain = false;
    // A quick read is under way; its asks carry "++read " for an adapter
    // that does not read by itself; a reply of its pass that is no value.
    bool m_quick = false;
    bool m_askWithRead = false;
    bool m_otherReply = false;
    // A quick read listens for what nobody asked for.
    bool m_countingUnasked = false;
    bool m_unaskedReply = false;
    // The view heard that this address is asked again.
    bool m_toldAskedAgain = false;
    // The part of the progress bar the passes under way fill.
    int m_progressFrom = 0;
    int m_progressTo = 100;
    int m_handlerDepth = 0;
    bool m_closeRequested = false;
};
