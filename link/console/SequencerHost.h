#pragma once

#include "ExitCode.h"

#include <functional>

namespace console {

// What the read sequencer needs from the session that runs it.
class SequencerHost {
public:
    virtual ~SequencerHost() = default;
    // Runs `step` from the event loop, once the current event is handled.
    virtual void post(std::function<void()> step) = 0;
    // The command is over: the port is closed and the event loop ends.
    virtual void finish(ExitCode code) = 0;
};

} // namespace console
