/*
 * Both waits test the condition, the read's state and the deadline before each wait.
 */
#include "ReplyWait.h"

void SteppedWait::until(const std::function<bool()>& done, std::chrono::nanoseconds until) {
    while (!done() && m_context.readGoesOn() && m_context.now() < until)
        m_context.pause(kStep);
}

void WokenWait::until(const std::function<bool()>& done, std::chrono::nanoseconds until) {
    Runtime& runtime = m_context.runtime();
    // Events already queued may fulfil done(), so they are handled before blocking.
    runtime.dispatchPendingEvents();
    while (!done() && m_context.readGoesOn() && m_context.now() < until) {
        runtime.waitForEventsUntil(until);
        runtime.dispatchPendingEvents();
    }
}
