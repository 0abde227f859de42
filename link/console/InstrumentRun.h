#pragma once

#include "ConsoleText.h"
#include "ConsoleView.h"
#include "LinkSession.h"
#include "ReadSequencer.h"

#include <functional>
#include <optional>

namespace console {

// One command's work with the instrument over a session: the console's view
// of the link, and the sequencer that clicks through it. The session is the
// program's (or a test's) and outlives the run.
class InstrumentRun : private SequencerHost {
public:
    InstrumentRun(LinkSession& session, ConsoleText& text, const PortChoice& port,
                  const ReadOptions& options, ImageHandler onImage);
    ~InstrumentRun() override;
    InstrumentRun(const InstrumentRun&) = delete;
    InstrumentRun& operator=(const InstrumentRun&) = delete;

    // Called once the command is over, with the port closed.
    void setOnFinished(std::function<void()> onFinished) { m_onFinished = std::move(onFinished); }
    void start() { m_sequencer.start(); }
    void interrupt() { m_sequencer.interrupt(); }

    // Set once the command is over.
    std::optional<ExitCode> exitCode() const { return m_exitCode; }

private:
    void post(std::function<void()> step) override;
    void finish(ExitCode code) override;

    LinkSession& m_session;
    ReadSequencer m_sequencer;
    ConsoleView m_view;
    std::optional<ExitCode> m_exitCode;
    std::function<void()> m_onFinished;
};

} // namespace console
