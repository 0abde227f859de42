#include "InterruptNotifier.h"

#include <fcntl.h>
#include <unistd.h>

namespace console {

namespace {

// The pipe's write end, for the signal handler, which may use nothing else.
volatile std::sig_atomic_t g_signalPipe = -1;

void onSignal(int) {
    const char byte = 0;
    // Nothing to be done in a signal handler when the pipe is full: a byte
    // waiting there already tells the event loop.
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe, &byte, 1);
}

} // namespace

InterruptNotifier::InterruptNotifier(std::function<void()> onInterrupt)
    : m_onInterrupt(std::move(onInterrupt)) {
    if (::pipe2(m_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    g_signalPipe = m_pipe[1];
    m_notifier = std::make_unique<QSocketNotifier>(m_pipe[0], QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(),
                     [this] { readSignals(); });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // System calls under way go on, as they would without the handler.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, &m_previous);
}

InterruptNotifier::~InterruptNotifier() {
    if (!m_notifier)
        return;
    ::sigaction(SIGINT, &m_previous, nullptr);
    g_signalPipe = -1;
    m_notifier.reset();
    ::close(m_pipe[0]);
    ::close(m_pipe[1]);
}

void InterruptNotifier::readSignals() {
    char bytes[16];
    while (::read(m_pipe[0], bytes, sizeof bytes) > 0) {
    }
    m_onInterrupt();
}

} // namespace console
