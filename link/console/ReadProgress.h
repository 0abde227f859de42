#pragma once

#include "ConsoleText.h"
#include "PacedPass.h"

#include <QString>

#include <chrono>
#include <optional>

namespace console {

// The progress of a run of read passes, told from the passes the link starts:
// percent done, the address asked, the passes repeated so far and the time
// left. A terminal sees it redrawn at every pass; a file or a pipe a line at
// every 5 %.
class ReadProgress {
public:
    // Every pass pauses this long: what the time left is counted in.
    static constexpr std::chrono::milliseconds kPassTime =
        PacedPass::kReadCommandPause + PacedPass::kReadReplyPause;
    static constexpr int kPlainStepPercent = 5;

    explicit ReadProgress(ConsoleText& text)
        : m_text(text) {}

    // A new run of passes over `addressCount` addresses, shown as `phase`.
    void start(const QString& phase, qsizetype addressCount);
    // A pass asks for `address`: the run's first, the next one (the one
    // before has its value), or the same one again.
    void passStarted(qint32 address);
    // A quick pass stored a value for `address`: one more address done.
    void valueStored(qint32 address);
    // No value came in time for `address`: the adapter is waited for before
    // it is asked again. A terminal sees it at each wait, a file or a pipe
    // once an address.
    void adapterBehind(qint32 address);
    // A quick read asks `address` again.
    void askedAgain();
    // The run's last address has its value.
    void finish();

    std::optional<qint32> currentAddress() const { return m_current; }
    int repeatedPasses() const { return m_repeated; }

private:
    // Shows the line for `address` on a terminal, elsewhere every 5 %.
    void show(qint32 address, bool withPasses);
    int percentDone() const;
    QString passesText() const;

    ConsoleText& m_text;
    QString m_phase;
    qsizetype m_count = 0;
    // Addresses of the run that have their value.
    qsizetype m_done = 0;
    std::optional<qint32> m_current;
    int m_repeated = 0;
    int m_lastPlainStep = -1;
    std::optional<qint32> m_lastBehind;
};

// "45 s", "1 min", "8 min 32 s".
QString durationText(std::chrono::seconds duration);

} // namespace console
