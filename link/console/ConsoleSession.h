#pragma once

#include "CommPortDriver.h"
#include "ConsolePlatform.h"
#include "ConsoleText.h"
#include "ConsoleView.h"
#include "InstrumentLink.h"
#include "ReadSequencer.h"

#include <functional>
#include <memory>
#include <optional>

namespace console {

// One command's work with the instrument: the link with its port driver, poll
// and time-out timer on the given platform, the console's view of it, and the
// sequencer that clicks through it. Every link handler is entered through
// here, so that the sequencer hears when each one has returned.
class ConsoleSession : private SequencerHost {
public:
    ConsoleSession(ConsolePlatform& platform, ConsoleText& text, const QString& portText,
                   const ReadOptions& options, ImageHandler onImage);
    ~ConsoleSession() override;
    ConsoleSession(const ConsoleSession&) = delete;
    ConsoleSession& operator=(const ConsoleSession&) = delete;

    // Called once the command is over, with the port closed.
    void setOnFinished(std::function<void()> onFinished) { m_onFinished = std::move(onFinished); }
    void start() { m_sequencer.start(); }
    void interrupt() { m_sequencer.interrupt(); }

    // Set once the command is over.
    std::optional<ExitCode> exitCode() const { return m_exitCode; }
    const InstrumentLink& link() const { return m_link; }

private:
    void post(std::function<void()> step) override;
    void finish(ExitCode code) override;
    // Every link handler is entered here.
    template <typename Handler> void enter(Handler handler);

    ConsolePlatform& m_platform;
    CommPortDriver m_driver;
    std::unique_ptr<IntervalTimer> m_pollTimer;
    std::unique_ptr<IntervalTimer> m_timeOut;
    ReadSequencer m_sequencer;
    ConsoleView m_view;
    InstrumentLink m_link;
    std::optional<ExitCode> m_exitCode;
    std::function<void()> m_onFinished;
};

} // namespace console
