/*
 * Carries bytes between the link and the simulated adapter. Writes reach the adapter at once; its
 * answers and the injected bytes gather in m_received when they are due, and readAvailable() hands
 * them out. At most one scheduler event is pending to tell the listener of bytes, and open, write,
 * read and inject each set it anew through watchForArrival().
 */
#include "SimulatedChannel.h"

#include "Ar488Simulator.h"

#include <algorithm>

bool SimulatedChannel::open(const QString& path) {
    m_openAttempts.append(path);
    m_lastOpenError.clear();
    if (path != m_devicePath || m_vanished) {
        m_lastOpenError = QStringLiteral("No such file or directory");
        return false;
    }
    m_open = true;
    m_lastOpenedPath = path;
    m_received.clear();
    // Injected bytes whose time has come by now are dropped with the rest; later ones stay and
    // arrive on the open port. The list is in time order, so the first later entry ends the loop.
    while (!m_injected.isEmpty() && m_injected.first().time <= m_scheduler.now())
        m_injected.removeFirst();
    m_adapter.portOpened(m_scheduler.now());
    // The queues are cleared at open: whatever the adapter had pending is gone.
    m_adapter.takeDue(m_scheduler.now());
    watchForArrival();
    return true;
}

void SimulatedChannel::close() {
    if (!m_open)
        return;
    m_open = false;
    m_received.clear();
    m_adapter.portClosed(m_scheduler.now());
}

bool SimulatedChannel::write(const QByteArray& bytes, std::chrono::milliseconds) {
    if (!m_open || m_vanished)
        return false;
    m_writes.append({m_scheduler.now(), bytes});
    m_adapter.receive(bytes, m_scheduler.now());
    watchForArrival();
    return true;
}

void SimulatedChannel::takeDue() {
    m_received += m_adapter.takeDue(m_scheduler.now());
    // Within one call the adapter's bytes go in front of the injected ones, whatever their times.
    while (!m_injected.isEmpty() && m_injected.first().time <= m_scheduler.now())
        m_received += m_injected.takeFirst().bytes;
}

QByteArray SimulatedChannel::readAvailable(qint64 maxBytes) {
    if (!m_open || m_vanished)
        return {};
    takeDue();
    const QByteArray block = m_received.left(maxBytes);
    m_received.remove(0, block.size());
    // Bytes beyond maxBytes stay in m_received and are announced again: with 10 waiting and a
    // limit of 4, the other 6 bring a new event at the present time.
    watchForArrival();
    return block;
}

void SimulatedChannel::setOnBytesArrived(std::function<void()> onArrival) {
    m_onArrival = std::move(onArrival);
    watchForArrival();
}

void SimulatedChannel::watchForArrival() {
    if (m_arrivalEvent)
        m_scheduler.cancel(*m_arrivalEvent);
    m_arrivalEvent.reset();
    if (!m_onArrival || !m_open || m_vanished)
        return;
    std::optional<qint64> next = m_adapter.nextDueMs();
    // Without a due time from the adapter, the injected time is compared with itself and so wins.
    if (!m_injected.isEmpty())
        next = std::min(next.value_or(m_injected.first().time), m_injected.first().time);
    if (!m_received.isEmpty())
        next = m_scheduler.now();
    if (!next)
        return;
    m_arrivalEvent = m_scheduler.at(std::max(*next, m_scheduler.now()), [this] {
        // The event has left the scheduler by now, so its id is dropped before the listener runs,
        // which may read and thereby set a new one.
        m_arrivalEvent.reset();
        takeDue();
        if (!m_received.isEmpty() && m_onArrival) {
            // No new event is set here: a listener that reads nothing is not called again until
            // another call sets the watch.
            m_onArrival();
            return;
        }
        // The adapter woke with nothing to send (a command it held, taken up
        // now): look again a millisecond on rather than at once for ever.
        if (m_onArrival)
            m_arrivalEvent = m_scheduler.after(1, [this] {
                m_arrivalEvent.reset();
                watchForArrival();
            });
    });
}

void SimulatedChannel::vanish() {
    m_vanished = true;
    m_received.clear();
    m_injected.clear();
}

QByteArray SimulatedChannel::wire() const {
    QByteArray all;
    for (const Write& write : m_writes)
        all += write.bytes;
    return all;
}

void SimulatedChannel::injectAt(qint64 time, const QByteArray& bytes) {
    // The place after all equal times keeps blocks injected for the same millisecond in the order
    // of the calls.
    const auto later = std::upper_bound(m_injected.begin(), m_injected.end(), time,
                                        [](qint64 t, const Write& w) { return t < w.time; });
    m_injected.insert(later, {time, bytes});
    watchForArrival();
}
