#pragma once

#include "Pacing.h"
#include "ReadContext.h"
#include "ReplyWait.h"

#include <chrono>
#include <optional>

// The read's pass as it has always gone: "PE" and the address, a pause while
// the instrument fetches the byte, the adapter's fetch command, a pause for
// the reply. The pass ends once its value has come and the line has gone
// quiet; once a reply that is no value has come, at the end of its pauses; or,
// without a reply, once the bound learnt from the replies after the fetch has
// passed (never before the pass's own pause is over, never more than a
// second): the adapter then catches up before the address is asked again, so
// that a reply later than that is dropped, never taken for another's.
class PacedPass : public Pacing, private ReplyListener {
public:
    // The instrument fetches the byte before the reply is fetched...
    static constexpr std::chrono::milliseconds kReadCommandPause{50};
    // ... and the reply has this long to arrive before the pass is judged.
    static constexpr std::chrono::milliseconds kReadReplyPause{200};
    // A line without its end counts as ended once nothing more has come for
    // longer than this, and a pass's value stands once no value has followed
    // for as long: two polls and a step, so that both polls after the last
    // bytes found the line silent. USB-serial chips hand bytes over every 1
    // to 16 ms, so a reply still arriving would have shown in them.
    static constexpr std::chrono::milliseconds kQuietLine{110};

    // Which values stand.
    enum class Rule {
        // The last value of the pass, as the read has always taken it.
        LastValue,
        // For a read that proves another: only a whole reply, the one value
        // of its pass (a repeat of it aside), with its line end where the
        // bench's values have one.
        WholeValue,
    };

    PacedPass(ReadContext& context, Rule rule)
        : m_context(context)
        , m_wait(context)
        , m_rule(rule) {}

    void startRun() override { m_behind = false; }
    bool behind() const override { return m_behind; }
    bool catchUp(qint32 address) override;
    AskResult ask(qint32 address, bool again, ValueSink& sink) override;
    int finishRun() override { return 0; }
    bool wholeValuesOnly() const override { return m_rule == Rule::WholeValue; }

private:
    void takeReply(const QByteArray& reply, Ending ending) override;
    // After the pass's pauses: until its value has come whole and no other
    // has followed for the quiet time, a reply that is no value has come, or
    // for as long as a reply may be late.
    bool awaitValue();
    // Why a value that came does not stand; None when it does.
    verification::AskFault judgeValue(qint32 address);

    ReadContext& m_context;
    SteppedWait m_wait;
    const Rule m_rule;
    bool m_behind = false;
    // The pass under way: where its values go, when its fetch went out, the
    // first of its values, when the last came, whether it came without its
    // line end, whether another value came, and whether a reply came that is
    // no value.
    ValueSink* m_sink = nullptr;
    std::optional<std::chrono::nanoseconds> m_fetchSent;
    std::optional<qint32> m_firstValue;
    std::chrono::nanoseconds m_valueTime{};
    bool m_valueWithoutLineEnd = false;
    bool m_otherValue = false;
    bool m_otherReply = false;
    std::optional<std::chrono::nanoseconds> m_replyTime;
};
