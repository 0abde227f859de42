#pragma once

#include "Pacing.h"
#include "ReadContext.h"
#include "ReplyWait.h"

#include <chrono>
#include <optional>

// An ask that only its reply paces: the address is asked as soon as the
// reply to the one before is complete. Where the adapter reads by itself
// after each instrument command, the command alone; otherwise the command and
// the fetch together. A run of asks starts in step with the adapter. A reply
// is waited for as long as the bound learnt from the replies says; when asks
// keep getting nothing, the adapter's own read time-out, which may end its
// read before a slow instrument has answered, is doubled.
//
// Each ask has one reply, so an ask ends at its first whole line; a second
// line, or one that never gets its line end on a bench whose values end in
// one, voids the ask. A line more than the asks can also come later, and
// every ask after it would take the reply of the one before: every so many
// asks, and at the end of a run, the adapter is asked its version, and when
// anything comes before its answer every ask since the last such check is
// void and asked again, each on its own, the adapter asked its version after
// each, so that the address that brings more than its reply shows.
class QuickAsk : public Pacing, private ReplyListener {
public:
    // A line without its end waits the paced pass's quiet time: it is rare,
    // and a cut reply must not be taken in pieces.
    static constexpr std::chrono::milliseconds kQuietLine{110};
    // Asks between two checks that the adapter is in step: each check costs
    // about one ask, and at most this many asks are asked again when it fails.
    static constexpr int kAsksBetweenChecks = 64;
    // Asks in a row without a reply before the adapter's read time-out is
    // raised: one may be lost, two in a row seldom are.
    static constexpr int kSilentAsksBeforeLongerReads = 2;
    // The adapter's read time-out is raised no further: a reply later than the
    // longest bound is given up anyway.
    static constexpr std::chrono::milliseconds kLongestAdapterRead{800};

    // `fetchWithAsk`: the adapter does not read by itself; each ask carries
    // the fetch command.
    QuickAsk(ReadContext& context, bool fetchWithAsk)
        : m_context(context)
        , m_wait(context)
        , m_fetchWithAsk(fetchWithAsk)
        , m_adapterRead(context.dialect().readTimeout()) {}

    void startRun() override;
    bool behind() const override { return m_behind; }
    bool catchUp(qint32 address) override;
    AskResult ask(qint32 address, bool again, ValueSink& sink) override;
    // The adapter reads with the link's own time-out again, if it was raised.
    ~QuickAsk() override;
    QuickAsk(const QuickAsk&) = delete;
    QuickAsk& operator=(const QuickAsk&) = delete;

    int finishRun() override;
    bool wholeValuesOnly() const override { return true; }

private:
    void takeReply(const QByteArray& reply, Ending ending) override;
    // Sends the ask and listens until its reply is whole, a line too many or
    // no value came, or the bound.
    void listenForReply(qint32 address);
    // Why the reply taken does not stand; None when it does.
    verification::AskFault judgeReply(qint32 address, const ValueSink& sink);
    // After an ask whose value stood: the check of the adapter being in step
    // when one is due.
    AskResult checkInStep();
    // Gets in step; true when the adapter answered and nothing came before.
    bool inStep();
    // An ask got no reply: when too many in a row did, the adapter reads longer.
    void gotNoReply();

    ReadContext& m_context;
    WokenWait m_wait;
    const bool m_fetchWithAsk;
    bool m_behind = false;
    // The view heard that the address under way is asked again.
    bool m_toldAskedAgain = false;
    // Asks that stood since the adapter was last seen in step.
    int m_sinceCheck = 0;
    // Asks still to be made each on its own, checked after each.
    int m_askedAlone = 0;
    // Asks in a row that got no reply, and the adapter's read time-out.
    int m_silentAsks = 0;
    std::chrono::milliseconds m_adapterRead;
    // The ask under way: where its value goes, when it went out, the lines it
    // got, whether its value came without its line end, and whether a reply
    // came that is no value.
    ValueSink* m_sink = nullptr;
    std::chrono::nanoseconds m_sent{};
    std::optional<std::chrono::nanoseconds> m_replyTime;
    int m_lines = 0;
    bool m_valueWithoutLineEnd = false;
    bool m_otherReply = false;
};
