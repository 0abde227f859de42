#pragma once

#include <QSocketNotifier>

#include <csignal>
#include <functional>
#include <memory>

namespace console {

// Brings Ctrl+C (SIGINT) into the event loop: the signal handler only writes a
// byte to a pipe, and the event loop calls `onInterrupt` when it reads it, at
// a moment when any code may run. While it exists it replaces the signal's
// default action of ending the program at once. POSIX.
class InterruptNotifier {
public:
    explicit InterruptNotifier(std::function<void()> onInterrupt);
    ~InterruptNotifier();
    InterruptNotifier(const InterruptNotifier&) = delete;
    InterruptNotifier& operator=(const InterruptNotifier&) = delete;

private:
    void readSignals();

    std::function<void()> m_onInterrupt;
    int m_pipe[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> m_notifier;
    struct sigaction m_previous {};
};

} // namespace console
