#pragma once

#include "ReadContext.h"

#include <chrono>
#include <functional>

// How a read waits for what it listens for: until `done` holds, the monotonic
// time `until` has come, or the read may not go on.
class ReplyWait {
public:
    virtual void until(const std::function<bool()>& done, std::chrono::nanoseconds until) = 0;

protected:
    ~ReplyWait() = default;
};

// In the paced wait's short steps, as a pass listens between its pauses:
// the wire keeps the pace it has always had.
class SteppedWait : public ReplyWait {
public:
    // The step of the waits that end as soon as what they wait for has come.
    static constexpr std::chrono::milliseconds kStep{10};

    explicit SteppedWait(ReadContext& context)
        : m_context(context) {}
    void until(const std::function<bool()>& done, std::chrono::nanoseconds until) override;

private:
    ReadContext& m_context;
};

// Woken by whatever comes, bytes as they arrive included: for a read that
// only its replies pace.
class WokenWait : public ReplyWait {
public:
    explicit WokenWait(ReadContext& context)
        : m_context(context) {}
    void until(const std::function<bool()>& done, std::chrono::nanoseconds until) override;

private:
    ReadContext& m_context;
};
