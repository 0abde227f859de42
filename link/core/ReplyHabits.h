#pragma once

#include "ReplyListener.h"
#include "ReplyTiming.h"

#include <chrono>

// What the instrument's replies have shown of the bench over the session:
// whether its values come with their line ends (a value without one, on a
// bench whose values end in one, is a reply cut short, not a value), and how
// long its replies take, after a paced pass's fetch and after a quick ask.
class ReplyHabits {
public:
    // A quick ask gives a missing reply up no sooner than this: once a latency
    // period of an FTDI USB-serial chip at its default (16 ms, the longest
    // hold-back of the common bridges), and as much again for the host, so
    // that a reply held back in the chip is not given up.
    static constexpr std::chrono::milliseconds kQuickFloor{30};

    // `pacedFloor`: a paced pass waits at least its own pause for the reply.
    explicit ReplyHabits(std::chrono::milliseconds pacedFloor)
        : m_afterFetch(pacedFloor) {}

    void noteValue(ReplyListener::Ending ending) {
        m_endsLines = m_endsLines || ending == ReplyListener::Ending::LineEnd;
    }
    bool endsLines() const { return m_endsLines; }

    // Reply times after a paced pass's fetch command.
    ReplyTiming& afterFetch() { return m_afterFetch; }
    // Reply times after a quick ask.
    ReplyTiming& afterAsk() { return m_afterAsk; }

private:
    bool m_endsLines = false;
    ReplyTiming m_afterFetch;
    ReplyTiming m_afterAsk{kQuickFloor};
};
