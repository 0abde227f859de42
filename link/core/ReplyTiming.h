#pragma once

#include <chrono>

// How long a missing reply is waited for, learnt from the replies that came,
// the way TCP sets its retransmission time-out: a smoothed mean of the reply
// times and of their spread, the bound the mean and four spreads. Before the
// first reply, and never beyond it, the bound is a second: a working bench is
// never that late. A give-up doubles the bound until a reply comes in time
// again, so that a slow spell does not turn into a storm of asks. The bound
// is never below a floor of the caller's: a give-up costs a catch-up, and a
// reply given up early is one asked again, never one stored elsewhere.
class ReplyTiming {
public:
    // The bound before the first reply, and its ceiling.
    static constexpr std::chrono::milliseconds kMost{1000};

    explicit ReplyTiming(std::chrono::milliseconds floor)
        : m_floor(floor) {}

    // A reply came this long after what asked for it.
    void replied(std::chrono::nanoseconds time);
    // No reply came within the bound.
    void gaveUp();

    std::chrono::nanoseconds bound() const;
    // The smoothed reply time; zero before the first reply.
    std::chrono::nanoseconds typical() const { return m_smoothed; }

private:
    std::chrono::milliseconds m_floor;
    std::chrono::nanoseconds m_smoothed{};
    std::chrono::nanoseconds m_spread{};
    bool m_measured = false;
    // How many times the bound is doubled: the give-ups since the last reply.
    int m_backOff = 0;
};
