#pragma once

#include "AdapterDialect.h"
#include "Ask.h"
#include "CommPortDriver.h"
#include "ImageDocument.h"
#include "IntervalTimer.h"
#include "LinkControls.h"
#include "LinkEvents.h"
#include "LinkState.h"
#include "PacedPass.h"
#include "Probe.h"
#include "ReadContext.h"
#include "ReplyLine.h"
#include "Runtime.h"

#include <QByteArray>
#include <QList>

#include <chrono>
#include <optional>

// The conversation with the adapter and the instrument: opening the adapter's
// port, the adapter handshake, the GPIB search, the identification, and the
// EEPROM read, which it hands to a read loop with a pacing of its own, as one
// state machine over LinkState. Every handler runs on the GUI thread; the
// handlers that pause call WaitPumping, so clicks, timer ticks and received
// blocks are handled inside them.
//
// Addresses: a "device" is a GPIB address on the bus (the one the adapter
// talks to, the one GPIB Devices names, the one identified; GpibAddress is
// the last one a search reply gave); an "address" is an instrument address of
// the EEPROM (ReadAddress the one being read).
class InstrumentLink : private ReadContext {
public:
    // Every pause of the conversation, and why it is that long.
    // Gives the adapter time to settle after the port opens.
    static constexpr std::chrono::milliseconds kOpenSettle{20};
    // Spacing between adapter configuration commands and after addressing.
    static constexpr std::chrono::milliseconds kCommandSpacing{30};
    // Spacing of the three identification commands.
    static constexpr std::chrono::milliseconds kIdentifySpacing{20};
    // The time-out timer's period and the ticks of silence it tolerates.
    static constexpr std::chrono::milliseconds kTimeOutInterval{500};
    static constexpr qint32 kTimeoutTickLimit = 10;
    // An answer must also have come within this many ticks of the Open, the
    // search or the identification that asked for it, however much else came:
    // a device that keeps talking (a GPS receiver, another sketch) must not
    // hold the link for ever. The last version query goes out on the 10th
    // tick after the Open and has a second and a half to be answered.
    static constexpr qint32 kAnswerTickLimit = 12;
    // How long an AR488 under another name has to answer its own version
    // query, in ticks: "++savecfg", which a Prologix is sent first, would
    // write an AR488's EEPROM, so a slow AR488 must not be taken for one.
    static constexpr qint32 kRealVersionTicks = 3;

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
    // can be clicked only while it names a device from 1 to 30, and an
    // instrument identified at another device must be identified again.
    void cbDevicesChange();

    // Reads the given instrument addresses once more, in the order given (an
    // address may come more than once), paced as `choice` says (the paced
    // read's passes, or the quick asks), a value standing only when it came
    // whole, and returns every ask made: those with a value match the
    // addresses given, in order. The image is left as it is. Acts with the
    // instrument identified or after a completed read with the port still
    // open; nothing when the read could not finish (the port closed, a close
    // asked for, a pass held too long, no value for a minute, an address whose
    // value never came whole).
    std::optional<QList<verification::Ask>> readEach(const QList<qint32>& addresses,
                                                     ReadChoice choice);

    // The window asks to close while a handler may be pausing. The pausing
    // handler runs on to its end, except a read, which stops at its next pass
    // and closes the port. busy() tells whether any handler is still running.
    void requestClose() { m_closeRequested = true; }
    // The window stays open after all (its user kept an unsaved read).
    void withdrawCloseRequest() { m_closeRequested = false; }
    bool closeRequested() const { return m_closeRequested; }
    bool busy() const { return m_handlerDepth > 0; }

    // Asks a few addresses the quick way and times their replies, then reads
    // the last again without a new command (see Probe). Acts with the
    // instrument identified; nothing when it is not, or the adapter stopped
    // answering.
    std::optional<ProbeReport> probeReplies();

    const LinkVariables& variables() const { return m_vars; }
    // The adapter as its answers have shown it so far.
    const AdapterDialect& adapterDialect() const { return m_dialect; }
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

    // Where the search stands.
    enum class Search {
        None,
        // Asked, and not yet answered with a device.
        Asked,
        // The adapter lists its listeners; the list has not come yet.
        Listing,
    };

    // What the adapter is known to have set: the device it talks to (none
    // when it may not be the one last given), and whether its read time-out
    // is the link's.
    struct AdapterSettings {
        std::optional<qint32> device;
        bool readTimeoutSet = false;
    };

    // A line that names no AR488, answered to the version query: the tick its
    // check was asked at, with an AR488's own version query.
    struct OtherAnswer {
        QByteArray line;
        qint32 checkAskedTick = 0;
    };

    // The handshake's queries: the version asked again, a few times, while
    // nothing at all has answered; an answer that names no AR488, checked.
    struct Handshake {
        // A line came since the last query.
        bool lineSinceQuery = false;
        int retries = 0;
        std::optional<OtherAnswer> otherAnswer;
    };

    // What the link does with a reply, by the state it is in.
    void takeReply(const QByteArray& reply, ReplyListener::Ending ending);
    void sendVersionQuery();
    void handshake(const QByteArray& reply, ReplyListener::Ending ending);
    // The adapter answered as `dialect`: it is set up.
    void adapterFound(const AdapterDialect& dialect, const QByteArray& answer);
    // A controller that answered as a Prologix and not to an AR488's own
    // version query, once kRealVersionTicks have passed since it was asked.
    void checkOtherAnswer();
    // The answer that named no AR488 is a Prologix's, if it names one.
    void takeForPrologix();
    void addressReply(const QByteArray& reply);
    void listReply(const QByteArray& reply);
    void listenersFound(const QList<qint32>& devices);
    void noListenersFound();
    void setAdapterReadTimeout();
    void acceptDevice(qint32 device);
    // The device the GPIB Devices box names, if it names one.
    std::optional<qint32> boxDevice() const;
    // Whether the box still names the instrument identified; when it does
    // not, the link goes back to identifying, and false.
    bool boxNamesTheInstrument();
    // The adapter talks to the device the box names, and reads with the
    // link's time-out.
    void addressBoxDevice();
    void versionReply(const QByteArray& reply);
    // A value that comes while the link reads but no read listens (the read
    // stopped early): stored at ReadAddress, if it has an entry.
    void storeLateValue(const QByteArray& reply);
    // Tells that the read stopped for want of a value.
    void readStalled();
    // The time-out timer starts counting silence and the time to answer.
    void armTimeOut();
    // Stops the time-out timer, starts the count afresh and tells the user.
    void timeOutWith(LinkFailure::Kind kind, const QString& message);
    void WaitPumping(std::chrono::milliseconds ms);

    // ReadContext
    void send(const QByteArray& bytes) override;
    void pause(std::chrono::milliseconds ms) override { WaitPumping(ms); }
    Runtime& runtime() override { return m_runtime; }
    bool readGoesOn() const override;
    const AdapterDialect& dialect() const override { return m_dialect; }
    ReplyHabits& replyHabits() override { return m_replyHabits; }
    LinkEvents& events() override { return *m_events; }
    void setProgress(int percent) override { m_controls->setProgress(percent); }
    LinkVariables& linkVariables() override { return m_vars; }
    ReplyListener* listenWith(ReplyListener* listener) override;
    void forgetLine() override { m_line.forget(); }
    bool lineUnderWay() const override { return m_line.lineUnderWay(); }
    void takeQuietLine(std::chrono::milliseconds quiet) override;
    void deliverOnArrival(bool on) override { m_cpDrv.deliverOnArrival(on); }

    LinkControls* m_controls = nullptr;
    LinkEvents* m_events = nullptr;
    CommPortDriver& m_cpDrv;
    IntervalTimer& m_timeOut;
    Runtime& m_runtime;
    LinkVariables m_vars;
    image::ImageDocument m_document;

    // Every reply is cut from what came by one line, whatever the state;
    // during a read it goes to the read's listener.
    ReplyLine m_line;
    ReplyListener* m_listener = nullptr;
    Handshake m_handshake;
    // Ticks since the Open, search or identification that armed the time-out.
    qint32 m_ticksSinceAsked = 0;
    Search m_search = Search::None;
    AdapterDialect m_dialect;
    AdapterSettings m_adapter;
    ReplyHabits m_replyHabits{PacedPass::kReadReplyPause};
    // The device GPIB Devices named when the identification under way was
    // asked, and when the instrument was identified.
    std::optional<qint32> m_deviceAsked;
    std::optional<qint32> m_deviceIdentified;
    int m_handlerDepth = 0;
    bool m_closeRequested = false;
};
