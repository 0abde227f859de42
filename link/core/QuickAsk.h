#pragma once

#include "Pacing.h"
#include "ReadContext.h"
#include "ReplyWait.h"

#include <chrono>

// An ask that only its reply paces: the address is asked as soon as the
// reply to the one before is complete. Where the adapter reads by itself
// after each instrument command, the command alone; otherwise the command and
// the fetch together. A run of asks starts in step with the adapter.
class QuickAsk : public Pacing, private ReplyListener {
public:
    // How long a reply is waited for before the adapter is asked to catch up
    // and the address is asked again, as in the paced pass.
    static constexpr std::chrono::milliseconds kReplyBound{1000};
    // A line without its end waits the paced pass's quiet time: it is rare,
    // and a cut reply must not be taken in pieces.
    static constexpr std::chrono::milliseconds kQuietLine{110};

    // `fetchWithAsk`: the adapter does not read by itself; each ask carries
    // the fetch command.
    QuickAsk(ReadContext& context, bool fetchWithAsk)
        : m_context(context)
        , m_wait(context)
        , m_fetchWithAsk(fetchWithAsk) {}

    void startRun() override;
    bool behind() const override { return m_behind; }
    bool catchUp(qint32 address) override;
    bool ask(qint32 address, bool again, ValueSink& sink) override;

private:
    void takeReply(const QByteArray& reply, Ending ending) override;

    ReadContext& m_context;
    WokenWait m_wait;
    const bool m_fetchWithAsk;
    bool m_behind = false;
    // The view heard that the address under way is asked again.
    bool m_toldAskedAgain = false;
    // The ask under way: where its value goes, whether it came without its
    // line end, and whether a reply came that is no value.
    ValueSink* m_sink = nullptr;
    bool m_valueWithoutLineEnd = false;
    bool m_otherReply = false;
};
